#pragma once

class QImage;

// Puts a picture on the desktop's clipboard. Other programs can paste it in
// any image type Qt writes, PNG and BMP among them, for as long as this
// program runs (or a clipboard manager keeps it).
void PutImageOnClipboard(const QImage& picture);
