<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CdAudioDriver</name>
    <message>
        <source>The disc cannot be read at %1:%2.</source>
        <translation>Die CD kann bei %1:%2 nicht gelesen werden.</translation>
    </message>
</context>
<context>
    <name>CdDisc</name>
    <message>
        <source>the image is not valid</source>
        <translation>das Abbild ist ungültig</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; has no tracks.</source>
        <translation>Das CD-Abbild „%1“ enthält keine Titel.</translation>
    </message>
    <message>
        <source>There is no readable disc in the CD drive &quot;%1&quot;.</source>
        <translation>Im CD-Laufwerk „%1“ liegt keine lesbare CD.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; has no audio tracks.</source>
        <translation>Das CD-Abbild „%1“ enthält keine Audiotitel.</translation>
    </message>
    <message>
        <source>The disc in the CD drive &quot;%1&quot; has no audio tracks.</source>
        <translation>Die CD im CD-Laufwerk „%1“ enthält keine Audiotitel.</translation>
    </message>
    <message>
        <source>The table of contents of &quot;%1&quot; cannot be read.</source>
        <translation>Das Inhaltsverzeichnis von „%1“ kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The audio on &quot;%1&quot; cannot be read.</source>
        <translation>Der Ton auf „%1“ kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>No CD drive found.</source>
        <translation>Kein CD-Laufwerk gefunden.</translation>
    </message>
    <message>
        <source>No CD drive or disc image found at &quot;%1&quot;.</source>
        <translation>Unter „%1“ wurde weder ein CD-Laufwerk noch ein CD-Abbild gefunden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a CD drive or a disc image.</source>
        <translation>„%1“ ist weder ein CD-Laufwerk noch ein CD-Abbild.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; cannot be read: %2.</source>
        <translation>Das CD-Abbild „%1“ kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; is not a valid Nero image: %2.</source>
        <translation>Das CD-Abbild „%1“ ist kein gültiges Nero-Abbild: %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a CD drive or a disc image (CUE, TOC or NRG).</source>
        <translation>„%1“ ist weder ein CD-Laufwerk noch ein CD-Abbild (CUE, TOC oder NRG).</translation>
    </message>
</context>
<context>
    <name>CdDrive</name>
    <message>
        <source>it is busy or not a CD drive</source>
        <translation>es ist belegt oder kein CD-Laufwerk</translation>
    </message>
    <message>
        <source>The CD drive &quot;%1&quot; cannot be opened: %2.</source>
        <translation>Das CD-Laufwerk „%1“ kann nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>The tray of the CD drive &quot;%1&quot; is open.</source>
        <translation>Die Schublade des CD-Laufwerks „%1“ ist offen.</translation>
    </message>
    <message>
        <source>There is no disc in the CD drive &quot;%1&quot;.</source>
        <translation>Im CD-Laufwerk „%1“ liegt keine CD.</translation>
    </message>
    <message>
        <source>The disc in the CD drive &quot;%1&quot; is not ready.</source>
        <translation>Die CD im CD-Laufwerk „%1“ ist nicht bereit.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Vistrel plays video, sampled sound, MIDI songs and audio CDs.</source>
        <translation>Vistrel spielt Videos, Audiodateien, MIDI-Songs und Audio-CDs ab.</translation>
    </message>
    <message>
        <source>Displays the version of Vistrel.</source>
        <translation>Zeigt die Version von Vistrel an.</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>DATEI</translation>
    </message>
    <message>
        <source>A media file to open, as File, Open does.</source>
        <translation>Eine Mediendatei, die geöffnet wird wie mit Datei, Öffnen.</translation>
    </message>
    <message>
        <source>[FILE]</source>
        <translation>[DATEI]</translation>
    </message>
    <message>
        <source>vistrel: %1
Try &apos;vistrel --help&apos;.
</source>
        <translation>vistrel: %1
Weitere Informationen mit „vistrel --help“.
</translation>
    </message>
    <message>
        <source>Usage: vistrel [options] [FILE]</source>
        <translation>Aufruf: vistrel [Optionen] [DATEI]</translation>
    </message>
    <message>
        <source>
Help book: %1
</source>
        <translation>
Hilfebuch: %1
</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>vistrel: one file at a time, please.
</source>
        <translation>vistrel: bitte nur eine Datei auf einmal.
</translation>
    </message>
    <message>
        <source>vistrel: the file name is empty.
</source>
        <translation>vistrel: Der Dateiname ist leer.
</translation>
    </message>
    <message>
        <source>vistrel: only local files can be opened: %1
</source>
        <translation>vistrel: Nur lokale Dateien können geöffnet werden: %1
</translation>
    </message>
</context>
<context>
    <name>CueNumbers</name>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>„%1“ ist keine gültige ganze Zahl</translation>
    </message>
</context>
<context>
    <name>DiscImage</name>
    <message>
        <source>The disc image &quot;%1&quot; cannot be read: %2.</source>
        <translation>Das CD-Abbild „%1“ kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; is not a valid CUE or TOC sheet.</source>
        <translation>Das CD-Abbild „%1“ ist keine gültige CUE- oder TOC-Datei.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; names the file &quot;%2&quot;, which is outside its folder.</source>
        <translation>Das CD-Abbild „%1“ nennt die Datei „%2“, die außerhalb seines Ordners liegt.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; names the file &quot;%2&quot;, which is missing.</source>
        <translation>Das CD-Abbild „%1“ nennt die Datei „%2“, die fehlt.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; names &quot;%2&quot;, which is not a plain file.</source>
        <translation>Das CD-Abbild „%1“ nennt „%2“, das keine gewöhnliche Datei ist.</translation>
    </message>
    <message>
        <source>The data file &quot;%1&quot; of the disc image &quot;%2&quot; cannot be read.</source>
        <translation>Die Datendatei „%1“ des CD-Abbilds „%2“ kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The disc image cannot be prepared: no temporary folder.</source>
        <translation>Das CD-Abbild kann nicht vorbereitet werden: Es gibt keinen temporären Ordner.</translation>
    </message>
    <message>
        <source>The disc image cannot be prepared in &quot;%1&quot;.</source>
        <translation>Das CD-Abbild kann nicht in „%1“ vorbereitet werden.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; is not a valid CUE sheet: %2.</source>
        <translation>Das CD-Abbild „%1“ ist keine gültige CUE-Datei: %2.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; keeps its audio in a %2 file; only BINARY images can be played.</source>
        <translation>Das CD-Abbild „%1“ speichert seinen Ton in einer Datei vom Typ %2; nur BINARY-Abbilder können abgespielt werden.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; is split over several files, which is not supported.</source>
        <translation>Das CD-Abbild „%1“ ist auf mehrere Dateien verteilt; das wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; names no data file.</source>
        <translation>Das CD-Abbild „%1“ nennt keine Datendatei.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; is not a valid TOC sheet: %2.</source>
        <translation>Das CD-Abbild „%1“ ist keine gültige TOC-Datei: %2.</translation>
    </message>
    <message>
        <source>The disc image &quot;%1&quot; reads past the end of its data file &quot;%2&quot;.</source>
        <translation>Das CD-Abbild „%1“ liest über das Ende seiner Datendatei „%2“ hinaus.</translation>
    </message>
</context>
<context>
    <name>DiscSheet</name>
    <message>
        <source>a time &quot;%1&quot; is not valid</source>
        <translation>eine Zeitangabe „%1“ ist ungültig</translation>
    </message>
    <message>
        <source>it has more than %1 tracks</source>
        <translation>sie hat mehr als %1 Titel</translation>
    </message>
    <message>
        <source>it is too large for a %1 sheet</source>
        <translation>sie ist zu groß für eine %1-Datei</translation>
    </message>
    <message>
        <source>it is not a text file</source>
        <translation>sie ist keine Textdatei</translation>
    </message>
    <message>
        <source>it has a line of %1 bytes</source>
        <translation>sie hat eine Zeile von %1 Bytes</translation>
    </message>
    <message>
        <source>a FILE line has no closing quote</source>
        <translation>einer FILE-Zeile fehlt das schließende Anführungszeichen</translation>
    </message>
    <message>
        <source>a FILE line names no file</source>
        <translation>eine FILE-Zeile nennt keine Datei</translation>
    </message>
    <message>
        <source>a track number is not valid</source>
        <translation>eine Titelnummer ist ungültig</translation>
    </message>
    <message>
        <source>a track has more than %1 indexes</source>
        <translation>ein Titel hat mehr als %1 Indizes</translation>
    </message>
    <message>
        <source>an INDEX line is not valid</source>
        <translation>eine INDEX-Zeile ist ungültig</translation>
    </message>
    <message>
        <source>it has more FILE lines than tracks</source>
        <translation>sie hat mehr FILE-Zeilen als Titel</translation>
    </message>
    <message>
        <source>a track&apos;s mode &quot;%1&quot; cannot be read</source>
        <translation>der Modus „%1“ eines Titels kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>a track has more than %1 INDEX lines</source>
        <translation>ein Titel hat mehr als %1 INDEX-Zeilen</translation>
    </message>
    <message>
        <source>a %1 line comes before the first track</source>
        <translation>eine %1-Zeile steht vor dem ersten Titel</translation>
    </message>
    <message>
        <source>a track names more than one data file</source>
        <translation>ein Titel nennt mehr als eine Datendatei</translation>
    </message>
    <message>
        <source>a %1 line has no quoted file name</source>
        <translation>eine %1-Zeile hat keinen Dateinamen in Anführungszeichen</translation>
    </message>
    <message>
        <source>a %1 line names no file</source>
        <translation>eine %1-Zeile nennt keine Datei</translation>
    </message>
    <message>
        <source>a file offset is not valid</source>
        <translation>ein Dateiversatz ist ungültig</translation>
    </message>
    <message>
        <source>it is too small to be a Nero image</source>
        <translation>sie ist zu klein für ein Nero-Abbild</translation>
    </message>
    <message>
        <source>it cannot be read to its end</source>
        <translation>sie kann nicht bis zum Ende gelesen werden</translation>
    </message>
    <message>
        <source>it has no Nero footer</source>
        <translation>ihr fehlt der Nero-Abschluss</translation>
    </message>
    <message>
        <source>its footer points outside the file</source>
        <translation>ihr Abschluss verweist außerhalb der Datei</translation>
    </message>
    <message>
        <source>its chunk list cannot be read</source>
        <translation>ihre Blockliste kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>its chunk list has no end</source>
        <translation>ihre Blockliste hat kein Ende</translation>
    </message>
    <message>
        <source>it has too many chunks</source>
        <translation>sie hat zu viele Blöcke</translation>
    </message>
    <message>
        <source>its chunk %1 runs past the chunk list</source>
        <translation>ihr Block %1 reicht über die Blockliste hinaus</translation>
    </message>
    <message>
        <source>it has more than one track map</source>
        <translation>sie hat mehr als eine Titeltabelle</translation>
    </message>
    <message>
        <source>its cue chunk is damaged</source>
        <translation>ihr Cue-Block ist beschädigt</translation>
    </message>
    <message>
        <source>its cue list is too long</source>
        <translation>ihre Cue-Liste ist zu lang</translation>
    </message>
    <message>
        <source>its cue list is too short</source>
        <translation>ihre Cue-Liste ist zu kurz</translation>
    </message>
    <message>
        <source>its cue list does not start at the lead-in</source>
        <translation>ihre Cue-Liste beginnt nicht beim Lead-in</translation>
    </message>
    <message>
        <source>its cue list is damaged</source>
        <translation>ihre Cue-Liste ist beschädigt</translation>
    </message>
    <message>
        <source>its track list is damaged</source>
        <translation>ihre Titelliste ist beschädigt</translation>
    </message>
    <message>
        <source>a track lies outside the image</source>
        <translation>ein Titel liegt außerhalb des Abbilds</translation>
    </message>
    <message>
        <source>it has more than 99 tracks</source>
        <translation>sie hat mehr als 99 Titel</translation>
    </message>
    <message>
        <source>its session list is damaged</source>
        <translation>ihre Sitzungsliste ist beschädigt</translation>
    </message>
    <message>
        <source>its media type is damaged</source>
        <translation>ihr Medientyp ist beschädigt</translation>
    </message>
    <message>
        <source>it has no track map</source>
        <translation>ihr fehlt die Titeltabelle</translation>
    </message>
</context>
<context>
    <name>GenericDriver</name>
    <message>
        <source>The file &quot;%1&quot; cannot be played: %2.</source>
        <translation>Die Datei „%1“ kann nicht abgespielt werden: %2.</translation>
    </message>
    <message>
        <source>The device is still opening &quot;%1&quot;.</source>
        <translation>Das Gerät öffnet noch „%1“.</translation>
    </message>
    <message>
        <source>No file was named for the device.</source>
        <translation>Dem Gerät wurde keine Datei genannt.</translation>
    </message>
    <message>
        <source>The media engine cannot be started.</source>
        <translation>Die Medien-Engine kann nicht gestartet werden.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; cannot be played.</source>
        <translation>Die Datei „%1“ kann nicht abgespielt werden.</translation>
    </message>
    <message>
        <source>The device was closed while it opened &quot;%1&quot;.</source>
        <translation>Das Gerät wurde geschlossen, während es „%1“ öffnete.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; took too long to load.</source>
        <translation>Das Laden der Datei „%1“ hat zu lange gedauert.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is a playlist, not a media file.</source>
        <translation>Die Datei „%1“ ist eine Wiedergabeliste, keine Mediendatei.</translation>
    </message>
    <message>
        <source>it ended while loading</source>
        <translation>sie endete während des Ladens</translation>
    </message>
    <message>
        <source>Playback of &quot;%1&quot; failed: %2.</source>
        <translation>Die Wiedergabe von „%1“ ist fehlgeschlagen: %2.</translation>
    </message>
</context>
<context>
    <name>HandlerGuard</name>
    <message>
        <source>An unexpected error occurred.</source>
        <translation>Ein unerwarteter Fehler ist aufgetreten.</translation>
    </message>
</context>
<context>
    <name>MediaControls</name>
    <message>
        <source>Track %1</source>
        <translation>Titel %1</translation>
    </message>
</context>
<context>
    <name>MediaFile</name>
    <message>
        <source>No file name was given to open.</source>
        <translation>Es wurde kein Dateiname zum Öffnen angegeben.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; cannot be opened: its symbolic links form a loop.</source>
        <translation>Die Datei „%1“ kann nicht geöffnet werden: Ihre symbolischen Verknüpfungen bilden eine Schleife.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is a link to a file that does not exist.</source>
        <translation>Die Datei „%1“ verweist auf eine Datei, die nicht existiert.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; does not exist.</source>
        <translation>Die Datei „%1“ existiert nicht.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; cannot be opened: %2.</source>
        <translation>Die Datei „%1“ kann nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a folder, not a media file.</source>
        <translation>„%1“ ist ein Ordner, keine Mediendatei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a named pipe, not a media file.</source>
        <translation>„%1“ ist eine benannte Pipe, keine Mediendatei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a socket, not a media file.</source>
        <translation>„%1“ ist ein Socket, keine Mediendatei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a device, not a media file.</source>
        <translation>„%1“ ist ein Gerät, keine Mediendatei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a media file.</source>
        <translation>„%1“ ist keine Mediendatei.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; cannot be read: %2.</source>
        <translation>Die Datei „%1“ kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>it cannot be read: %1</source>
        <translation>sie kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>it is a session description of a network stream</source>
        <translation>sie ist die Sitzungsbeschreibung eines Netzwerkstreams</translation>
    </message>
    <message>
        <source>its index claims %1 samples for a file of %2 bytes</source>
        <translation>ihr Index gibt %1 Samples für eine Datei von %2 Bytes an</translation>
    </message>
</context>
<context>
    <name>MpvError</name>
    <message>
        <source>The file &quot;%1&quot; is not in a media format that can be played, or it is damaged.</source>
        <translation>Die Datei „%1“ liegt in keinem abspielbaren Medienformat vor oder ist beschädigt.</translation>
    </message>
    <message>
        <source>it is not in a format this program can play</source>
        <translation>ihr Format kann von diesem Programm nicht abgespielt werden</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; holds no sound or picture that can be played: it is damaged or its format is not supported.</source>
        <translation>Die Datei „%1“ enthält weder abspielbaren Ton noch ein abspielbares Bild: Sie ist beschädigt oder ihr Format wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>it holds no audio or video that can be played</source>
        <translation>sie enthält kein abspielbares Audio oder Video</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be opened.</source>
        <translation>Die Datei „%1“ konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>it could not be loaded</source>
        <translation>sie konnte nicht geladen werden</translation>
    </message>
    <message>
        <source>No sound output could be opened to play &quot;%1&quot;.</source>
        <translation>Für die Wiedergabe von „%1“ konnte keine Tonausgabe geöffnet werden.</translation>
    </message>
    <message>
        <source>no audio output could be opened</source>
        <translation>es konnte keine Audioausgabe geöffnet werden</translation>
    </message>
    <message>
        <source>No video output could be opened to show &quot;%1&quot;.</source>
        <translation>Für die Anzeige von „%1“ konnte keine Videoausgabe geöffnet werden.</translation>
    </message>
    <message>
        <source>no video output could be opened</source>
        <translation>es konnte keine Videoausgabe geöffnet werden</translation>
    </message>
    <message>
        <source>Playing &quot;%1&quot; failed: the file is damaged or its format is not supported.</source>
        <translation>Die Wiedergabe von „%1“ ist fehlgeschlagen: Die Datei ist beschädigt oder ihr Format wird nicht unterstützt.</translation>
    </message>
</context>
<context>
    <name>MpvMovie</name>
    <message>
        <source>Invalid movie window size %1</source>
        <translation>Ungültige Größe des Filmfensters: %1</translation>
    </message>
</context>
<context>
    <name>MpvPresentation</name>
    <message>
        <source>Vistrel</source>
        <translation>Vistrel</translation>
    </message>
</context>
<context>
    <name>MpvSession</name>
    <message>
        <source>The file &quot;%1&quot; is a playlist, not a media file.</source>
        <translation>Die Datei „%1“ ist eine Wiedergabeliste, keine Mediendatei.</translation>
    </message>
    <message>
        <source>The picture of &quot;%1&quot; cannot be shown: its video format is not supported.</source>
        <translation>Das Bild von „%1“ kann nicht angezeigt werden: Sein Videoformat wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The movie player could not be started.</source>
        <translation>Die Filmwiedergabe konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; cannot be found.</source>
        <translation type="vanished">Die Datei „%1“ wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a folder, not a media file.</source>
        <translation type="vanished">„%1“ ist ein Ordner, keine Mediendatei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a regular file.</source>
        <translation type="vanished">„%1“ ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; cannot be read: %2.</source>
        <translation type="vanished">Die Datei „%1“ kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is empty.</source>
        <translation type="vanished">Die Datei „%1“ ist leer.</translation>
    </message>
    <message>
        <source>Invalid position</source>
        <translation>Ungültige Position</translation>
    </message>
    <message>
        <source>Invalid rate %1</source>
        <translation>Ungültige Geschwindigkeit %1</translation>
    </message>
    <message>
        <source>Invalid display mode %1</source>
        <translation>Ungültiger Anzeigemodus %1</translation>
    </message>
</context>
<context>
    <name>ScreenSaverInhibitor</name>
    <message>
        <source>Playing a movie</source>
        <translation>Ein Film wird abgespielt</translation>
    </message>
</context>
<context>
    <name>SequencerDriver</name>
    <message>
        <source>The MIDI synthesizer could not be started.</source>
        <translation>Der MIDI-Synthesizer konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>The MIDI sound font &quot;%1&quot; could not be loaded.</source>
        <translation>Die MIDI-SoundFont „%1“ konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>The MIDI sound font &quot;%1&quot; is missing. Install a General MIDI sound font (the package fluid-soundfont-gm) or name one in VISTREL_SOUNDFONT.</source>
        <translation>Die MIDI-SoundFont „%1“ fehlt. Installieren Sie eine General-MIDI-SoundFont (das Paket fluid-soundfont-gm) oder geben Sie eine in VISTREL_SOUNDFONT an.</translation>
    </message>
</context>
<context>
    <name>Smf</name>
    <message>
        <source>This is not a usable MIDI file: %1.</source>
        <translation>Dies ist keine verwendbare MIDI-Datei: %1.</translation>
    </message>
    <message>
        <source>a length or time is too long</source>
        <translation>eine Länge oder Zeit ist zu lang</translation>
    </message>
    <message>
        <source>track %1 is damaged (%2)</source>
        <translation>Spur %1 ist beschädigt (%2)</translation>
    </message>
    <message>
        <source>track %1 is cut short</source>
        <translation>Spur %1 ist abgeschnitten</translation>
    </message>
    <message>
        <source>The MIDI file &quot;%1&quot; cannot be read: %2.</source>
        <translation>Die MIDI-Datei „%1“ kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>The MIDI file &quot;%1&quot; is too large to play: it is over %2 MB.</source>
        <translation>Die MIDI-Datei „%1“ ist zu groß zum Abspielen: Sie ist größer als %2 MB.</translation>
    </message>
    <message>
        <source>it is a RIFF file without MIDI data</source>
        <translation>sie ist eine RIFF-Datei ohne MIDI-Daten</translation>
    </message>
    <message>
        <source>its RIFF data chunk is cut short</source>
        <translation>ihr RIFF-Datenblock ist abgeschnitten</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>it has no MIDI header</source>
        <translation>ihr fehlt der MIDI-Kopf</translation>
    </message>
    <message>
        <source>its header is damaged</source>
        <translation>ihr Kopf ist beschädigt</translation>
    </message>
    <message>
        <source>format %1 is not supported</source>
        <translation>Format %1 wird nicht unterstützt</translation>
    </message>
    <message>
        <source>it has no tracks</source>
        <translation>sie hat keine Spuren</translation>
    </message>
    <message>
        <source>a format 0 file must have one track</source>
        <translation>eine Datei im Format 0 muss genau eine Spur haben</translation>
    </message>
    <message>
        <source>its time division is damaged</source>
        <translation>ihre Zeiteinteilung ist beschädigt</translation>
    </message>
    <message>
        <source>its time division is zero</source>
        <translation>ihre Zeiteinteilung ist null</translation>
    </message>
    <message>
        <source>it ends before its first track</source>
        <translation>sie endet vor ihrer ersten Spur</translation>
    </message>
    <message>
        <source>it ends after %1 of its %2 tracks</source>
        <translation>sie endet nach %1 ihrer %2 Spuren</translation>
    </message>
    <message>
        <source>it is cut short</source>
        <translation>sie ist abgeschnitten</translation>
    </message>
    <message>
        <source>data without a status</source>
        <translation>Daten ohne Statusbyte</translation>
    </message>
    <message>
        <source>a note or controller value out of range</source>
        <translation>ein Noten- oder Controllerwert außerhalb des gültigen Bereichs</translation>
    </message>
    <message>
        <source>an unknown event 0x%1</source>
        <translation>ein unbekanntes Ereignis 0x%1</translation>
    </message>
    <message>
        <source>it would play for more than %1 hours</source>
        <translation>sie würde länger als %1 Stunden spielen</translation>
    </message>
</context>
<context>
    <name>THelpWindow</name>
    <message>
        <source>Vistrel Help</source>
        <translation>Vistrel-Hilfe</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Vorwärts</translation>
    </message>
    <message>
        <source>&lt;h1&gt;Vistrel Help&lt;/h1&gt;&lt;p&gt;The help book is not installed. It belongs in &lt;code&gt;share/vistrel/help&lt;/code&gt; beside the folder of the program, or in &lt;code&gt;vistrel/help&lt;/code&gt; of one of the desktop&apos;s data folders (&lt;code&gt;/usr/share&lt;/code&gt;, &lt;code&gt;/usr/local/share&lt;/code&gt;).&lt;/p&gt;</source>
        <translation>&lt;h1&gt;Vistrel-Hilfe&lt;/h1&gt;&lt;p&gt;Das Hilfebuch ist nicht installiert. Es gehört nach &lt;code&gt;share/vistrel/help&lt;/code&gt; neben dem Ordner des Programms oder nach &lt;code&gt;vistrel/help&lt;/code&gt; in einem der Datenordner des Desktops (&lt;code&gt;/usr/share&lt;/code&gt;, &lt;code&gt;/usr/local/share&lt;/code&gt;).&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Silver Screen</source>
        <translation>Silberleinwand</translation>
    </message>
    <message>
        <source>Multimedia</source>
        <translation>Multimedia</translation>
    </message>
    <message>
        <source>Current Position:</source>
        <translation>Aktuelle Position:</translation>
    </message>
    <message>
        <source>Track Length:</source>
        <translation>Titellänge:</translation>
    </message>
    <message>
        <source>Total Frames/Tracks:</source>
        <translation>Bilder/Titel gesamt:</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>Zeit:</translation>
    </message>
    <message>
        <source>Movie Speed</source>
        <translation>Filmtempo</translation>
    </message>
    <message>
        <source>GuagePanel</source>
        <translation>Fortschrittsanzeige</translation>
    </message>
    <message>
        <source>Play Selection</source>
        <translation>Auswahl wiedergeben</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Pause Playing Selection</source>
        <translation>Wiedergabe der Auswahl anhalten</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop Playing Selection and Rewind</source>
        <translation>Wiedergabe beenden und zurückspulen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Cue Review by Cue Interval</source>
        <translation>Um das Sprungintervall zurückspringen</translation>
    </message>
    <message>
        <source>CueRev</source>
        <translation>Sprung-</translation>
    </message>
    <message>
        <source>Rewind or CD Audio Prior Track</source>
        <translation>Zurückspulen oder voriger CD-Titel</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Forward or CD Audio Next Track</source>
        <translation>Vorspulen oder nächster CD-Titel</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vor</translation>
    </message>
    <message>
        <source>Cue Forward by Cue Interval</source>
        <translation>Um das Sprungintervall vorspringen</translation>
    </message>
    <message>
        <source>CueFwd</source>
        <translation>Sprung+</translation>
    </message>
    <message>
        <source>Play at Half Speed</source>
        <translation>Mit halber Geschwindigkeit abspielen</translation>
    </message>
    <message>
        <source>0.5 X</source>
        <translation>0,5 X</translation>
    </message>
    <message>
        <source>Play at Original Speed</source>
        <translation>Mit Originalgeschwindigkeit abspielen</translation>
    </message>
    <message>
        <source>1.0 X</source>
        <translation>1,0 X</translation>
    </message>
    <message>
        <source>Play at One and One Half Times Original Speed</source>
        <translation>Mit anderthalbfacher Geschwindigkeit abspielen</translation>
    </message>
    <message>
        <source>1.5 X</source>
        <translation>1,5 X</translation>
    </message>
    <message>
        <source>Play at Twice Original Speed</source>
        <translation>Mit doppelter Geschwindigkeit abspielen</translation>
    </message>
    <message>
        <source>2.0 X</source>
        <translation>2,0 X</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Toggle Shuffling of CD Audio Tracks</source>
        <translation>Zufällige Reihenfolge der CD-Titel ein-/ausschalten</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>Zufall</translation>
    </message>
    <message>
        <source>Toggle Looping of Selection</source>
        <translation>Wiederholung der Auswahl ein-/ausschalten</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Schleife</translation>
    </message>
    <message>
        <source>Toggle Showing Progress Bar</source>
        <translation>Fortschrittsbalken ein-/ausblenden</translation>
    </message>
    <message>
        <source>No Progress Bar</source>
        <translation>Ohne Balken</translation>
    </message>
    <message>
        <source>Selects Frames or Seconds</source>
        <translation>Wählt Bilder oder Sekunden</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>Cycle Video Display Size</source>
        <translation>Videogröße der Reihe nach wechseln</translation>
    </message>
    <message>
        <source>Original Size</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>Video Cue Interval</source>
        <translation>Sprungintervall</translation>
    </message>
    <message>
        <source>in Seconds</source>
        <translation>in Sekunden</translation>
    </message>
    <message>
        <source>Capture</source>
        <translation>Standbild</translation>
    </message>
    <message>
        <source>Copy Frame to Clipboard</source>
        <translation>Bild in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copy Frame to Desktop Wallpaper</source>
        <translation>Bild als Hintergrundbild des Desktops verwenden</translation>
    </message>
    <message>
        <source>To Wallpaper</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Print Current Frame</source>
        <translation>Aktuelles Bild drucken</translation>
    </message>
    <message>
        <source>Print Image</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Command</source>
        <translation>&amp;Befehl</translation>
    </message>
    <message>
        <source>&amp;Media</source>
        <translation>&amp;Medien</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>Mo&amp;vie</source>
        <translation>&amp;Film</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Web Support</source>
        <translation>&amp;Web-Support</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen …</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Wiedergabe</translation>
    </message>
    <message>
        <source>Pa&amp;use</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
    <message>
        <source>&amp;Rewind</source>
        <translation>&amp;Zurückspulen</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Vorspulen</translation>
    </message>
    <message>
        <source>Cue Re&amp;view</source>
        <translation>Sprung &amp;rückwärts</translation>
    </message>
    <message>
        <source>Cue For&amp;ward</source>
        <translation>Sprung v&amp;orwärts</translation>
    </message>
    <message>
        <source>&amp;Copy Snapshot</source>
        <translation>Standbild &amp;kopieren</translation>
    </message>
    <message>
        <source>To &amp;Wallpaper</source>
        <translation>Als &amp;Hintergrundbild</translation>
    </message>
    <message>
        <source>Print &amp;Image</source>
        <translation>Bild &amp;drucken</translation>
    </message>
    <message>
        <source>&amp;CD Audio CDA</source>
        <translation>&amp;CD-Audio CDA</translation>
    </message>
    <message>
        <source>&amp;MIDI Sequencer MIDI</source>
        <translation>&amp;MIDI-Sequenzer MIDI</translation>
    </message>
    <message>
        <source>Windows Audio &amp;WAV</source>
        <translation>Windows-Audio &amp;WAV</translation>
    </message>
    <message>
        <source>Windows Video &amp;AVI</source>
        <translation>Windows-Video &amp;AVI</translation>
    </message>
    <message>
        <source>M&amp;PEG Video MPEG, MPG, MPE, MPV</source>
        <translation>M&amp;PEG-Video MPEG, MPG, MPE, MPV</translation>
    </message>
    <message>
        <source>MPE&amp;G Audio MP2, MP3, MPA</source>
        <translation>MPE&amp;G-Audio MP2, MP3, MPA</translation>
    </message>
    <message>
        <source>&amp;QuickTime Video QT, MOV</source>
        <translation>&amp;QuickTime-Video QT, MOV</translation>
    </message>
    <message>
        <source>Audio Interchange File Format AIF&amp;F, AIF, AIFC</source>
        <translation>Audio Interchange File Format AIF&amp;F, AIF, AIFC</translation>
    </message>
    <message>
        <source>&amp;Other</source>
        <translation>&amp;Sonstige</translation>
    </message>
    <message>
        <source>&amp;Loop</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>S&amp;huffle</source>
        <translation>&amp;Zufallswiedergabe</translation>
    </message>
    <message>
        <source>Progress &amp;Bar</source>
        <translation>&amp;Fortschrittsbalken</translation>
    </message>
    <message>
        <source>&amp;Frames/Seconds</source>
        <translation>&amp;Bilder/Sekunden</translation>
    </message>
    <message>
        <source>Cycle &amp;Video Size</source>
        <translation>&amp;Videogröße wechseln</translation>
    </message>
    <message>
        <source>Movie &amp;Speed 0.5 X</source>
        <translation>&amp;Geschwindigkeit 0,5 X</translation>
    </message>
    <message>
        <source>Movie &amp;Speed 1.0 X</source>
        <translation>&amp;Geschwindigkeit 1,0 X</translation>
    </message>
    <message>
        <source>Movie &amp;Speed 1.5 X</source>
        <translation>&amp;Geschwindigkeit 1,5 X</translation>
    </message>
    <message>
        <source>Movie &amp;Speed 2.0 X</source>
        <translation>&amp;Geschwindigkeit 2,0 X</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber Vistrel</translation>
    </message>
    <message>
        <source>&amp;Technical Support</source>
        <translation>&amp;Technischer Support</translation>
    </message>
    <message>
        <source>&amp;Vistrel Home Page</source>
        <translation>&amp;Vistrel-Homepage</translation>
    </message>
    <message>
        <source>&amp;Morvane Technology Services</source>
        <translation>&amp;Morvane Technology Services</translation>
    </message>
    <message>
        <source>Seconds: </source>
        <translation>Sekunden: </translation>
    </message>
    <message>
        <source>No Loop</source>
        <translation>Ohne Schleife</translation>
    </message>
    <message>
        <source>No Shuffle</source>
        <translation>Ohne Zufall</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Die Daten für „%1“ konnten nicht gesetzt werden</translation>
    </message>
    <message>
        <source>Wallpaper</source>
        <translation>Hintergrundbild</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>Die Datei %1 kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>Cannot print: the printer did not start the job</source>
        <translation>Drucken nicht möglich: Der Drucker hat den Auftrag nicht begonnen</translation>
    </message>
    <message>
        <source>Progress Bar</source>
        <translation>Mit Balken</translation>
    </message>
    <message>
        <source>Frames: </source>
        <translation>Bilder: </translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>in Frames</source>
        <translation>in Bildern</translation>
    </message>
    <message>
        <source>Length in </source>
        <translation>Länge in </translation>
    </message>
    <message>
        <source>Audio Cue Interval</source>
        <translation>Sprungintervall</translation>
    </message>
    <message>
        <source>Vistrel will now close to clear memory and preserve
system integrity.
You may restart Vistrel to try a different media type.</source>
        <translation>Vistrel wird jetzt beendet, um den Speicher freizugeben und
die Stabilität des Systems zu wahren.
Sie können Vistrel neu starten und einen anderen Medientyp versuchen.</translation>
    </message>
    <message>
        <source>This file type, %1
caused the following error:</source>
        <translation>Dieser Dateityp, %1,
hat den folgenden Fehler verursacht:</translation>
    </message>
    <message>
        <source>The hardware or software drivers to play this file
type may be not installed or may not be supported.</source>
        <translation>Die Hardware- oder Softwaretreiber für diesen Dateityp
sind möglicherweise nicht installiert oder werden nicht unterstützt.</translation>
    </message>
    <message>
        <source>If you have successfully opened this file type before, 
there may be a DirectMedia device driver problem.</source>
        <translation>Wenn Sie diesen Dateityp schon einmal erfolgreich geöffnet haben,
liegt möglicherweise ein Problem mit einem DirectMedia-Gerätetreiber vor.</translation>
    </message>
    <message>
        <source>This file type, %1
caused an error when Vistrel
tried to open the file. The file is corrupted, or
the hardware or software drivers required to play files of
this type may be not installed or may not be supported.</source>
        <translation>Dieser Dateityp, %1,
hat einen Fehler verursacht, als Vistrel
die Datei öffnen wollte. Die Datei ist beschädigt, oder
die Hardware- oder Softwaretreiber für Dateien dieses Typs
sind möglicherweise nicht installiert oder werden nicht unterstützt.</translation>
    </message>
    <message>
        <source>If you have successfully opened this file type before, 
there may be an MCI device driver problem.</source>
        <translation>Wenn Sie diesen Dateityp schon einmal erfolgreich geöffnet haben,
liegt möglicherweise ein Problem mit einem MCI-Gerätetreiber vor.</translation>
    </message>
    <message>
        <source>Video Speed</source>
        <translation>Videotempo</translation>
    </message>
    <message>
        <source>Audio Speed</source>
        <translation>Audiotempo</translation>
    </message>
    <message>
        <source>Now Not ready: </source>
        <translation>Nicht bereit: </translation>
    </message>
    <message>
        <source>Now Stopped: </source>
        <translation>Gestoppt: </translation>
    </message>
    <message>
        <source>Now Playing: </source>
        <translation>Wiedergabe: </translation>
    </message>
    <message>
        <source>Now Recording: </source>
        <translation>Aufnahme: </translation>
    </message>
    <message>
        <source>Now Seeking: </source>
        <translation>Suche: </translation>
    </message>
    <message>
        <source>Now Paused: </source>
        <translation>Angehalten: </translation>
    </message>
    <message>
        <source>Now Open: </source>
        <translation>Geöffnet: </translation>
    </message>
    <message>
        <source>CD Audio Disc</source>
        <translation>Audio-CD</translation>
    </message>
    <message>
        <source>has been ejected.</source>
        <translation>wurde ausgeworfen.</translation>
    </message>
    <message>
        <source>CD Audio File</source>
        <translation>CD-Audiodatei</translation>
    </message>
    <message>
        <source>Number of Tracks is %1</source>
        <translation>Anzahl der Titel: %1</translation>
    </message>
    <message>
        <source>Current Track is %1</source>
        <translation>Aktueller Titel: %1</translation>
    </message>
    <message>
        <source>Track Length is %1</source>
        <translation>Titellänge: %1</translation>
    </message>
    <message>
        <source>Total Disc Length is %1</source>
        <translation>Gesamtlänge der CD: %1</translation>
    </message>
    <message>
        <source>Current Time in Track %1</source>
        <translation>Aktuelle Zeit im Titel: %1</translation>
    </message>
    <message>
        <source>Current Position in </source>
        <translation>Aktuelle Position in </translation>
    </message>
    <message>
        <source>File Length in </source>
        <translation>Dateilänge in </translation>
    </message>
    <message>
        <source>Current Position </source>
        <translation>Aktuelle Position </translation>
    </message>
    <message>
        <source>in %1</source>
        <translation>in %1</translation>
    </message>
    <message>
        <source>Twice Original</source>
        <translation>Doppelte Größe</translation>
    </message>
    <message>
        <source>Sixteenth Screen</source>
        <translation>Sechzehntel Bildschirm</translation>
    </message>
    <message>
        <source>Quarter Screen</source>
        <translation>Viertel Bildschirm</translation>
    </message>
    <message>
        <source>Half Screen</source>
        <translation>Halber Bildschirm</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Vollbild</translation>
    </message>
</context>
<context>
    <name>TMediaAboutBox</name>
    <message>
        <source>About Vistrel</source>
        <translation>Über Vistrel</translation>
    </message>
    <message>
        <source>Version 1.1</source>
        <translation>Version 1.1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TMediaPlayer</name>
    <message>
        <source>No MCI device open</source>
        <translation>Kein MCI-Gerät geöffnet</translation>
    </message>
    <message>
        <source>CD audio</source>
        <translation>CD-Audio</translation>
    </message>
    <message>
        <source>MIDI sequencer</source>
        <translation>MIDI-Sequenzer</translation>
    </message>
    <message>
        <source>media</source>
        <translation>Medien</translation>
    </message>
    <message>
        <source>video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>The device is still opening &quot;%1&quot;.</source>
        <translation>Das Gerät öffnet noch „%1“.</translation>
    </message>
    <message>
        <source>No %1 device is available on this system.</source>
        <translation>Auf diesem System ist kein Gerät für %1 verfügbar.</translation>
    </message>
    <message>
        <source>The device was closed while it opened &quot;%1&quot;.</source>
        <translation>Das Gerät wurde geschlossen, während es „%1“ öffnete.</translation>
    </message>
</context>
<context>
    <name>TOpenDialog</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>MIDI Sequencer (*.MID, *.RMI)</source>
        <translation>MIDI-Sequenzer (*.MID, *.RMI)</translation>
    </message>
    <message>
        <source>Wave Audio (*.WAV)</source>
        <translation>Wave-Audio (*.WAV)</translation>
    </message>
    <message>
        <source>Windows Video (*.AVI)</source>
        <translation>Windows-Video (*.AVI)</translation>
    </message>
    <message>
        <source>MPEG Video (*.MPEG, *.MPG, *.MPE, *.MPV)</source>
        <translation>MPEG-Video (*.MPEG, *.MPG, *.MPE, *.MPV)</translation>
    </message>
    <message>
        <source>MPEG Audio (*.MP2, *.MP3, *.MPA)</source>
        <translation>MPEG-Audio (*.MP2, *.MP3, *.MPA)</translation>
    </message>
    <message>
        <source>Quicktime Video (*.QT, *.MOV)</source>
        <translation>QuickTime-Video (*.QT, *.MOV)</translation>
    </message>
    <message>
        <source>Compact Disc Audio (*.CDA)</source>
        <translation>Audio-CD (*.CDA)</translation>
    </message>
    <message>
        <source>Audio Interchange File Format (*.AIFF, *.AIF, *.AIFC)</source>
        <translation>Audio Interchange File Format (*.AIFF, *.AIF, *.AIFC)</translation>
    </message>
    <message>
        <source>All files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>The media engines could not be started.</source>
        <translation>Die Wiedergabe-Engines konnten nicht gestartet werden.</translation>
    </message>
</context>
</TS>
