#pragma once
// A PNG writer for the web export's pictures. A page's map can hold a hundred million pixels of
// mostly flat colour: rows are filtered with SUB (a run of one colour becomes zeros), or with UP
// where a row repeats the one above (all zeros), and compressed at zlib's fastest level in
// strips on several threads, whose pieces join into one deflate stream.

#include <QImage>
#include <QString>

// Writes `image` as PNG to `path` (through a temporary beside it, renamed into place). Opaque
// formats are written as RGB, others as RGBA (not premultiplied). `threads` 0: one per core.
// False when the image is empty or the file cannot be written; the target is then unchanged.
bool LMWritePng(const QImage& image, const QString& path, int threads = 0);

// An opaque picture of the given size filled with `colour`, made on several threads (`threads`
// 0: one per core); null when it cannot be made.
QImage LMFilledImage(int width, int height, QRgb colour, int threads = 0);
