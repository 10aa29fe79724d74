<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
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
    <name>HandlerGuard</name>
    <message>
        <source>An unexpected error occurred.</source>
        <translation>Ein unerwarteter Fehler ist aufgetreten.</translation>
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
        <translation>Die Datei „%1“ wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a folder, not a media file.</source>
        <translation>„%1“ ist ein Ordner, keine Mediendatei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a regular file.</source>
        <translation>„%1“ ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; cannot be read: %2.</source>
        <translation>Die Datei „%1“ kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is empty.</source>
        <translation>Die Datei „%1“ ist leer.</translation>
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
    <name>TOpenDialog</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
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
