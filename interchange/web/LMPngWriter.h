#pragma once
// A PNG writer for the web export's pictures. A page's map can hold a hundred million pixels of
// mostly flat colour: rows are filtered with SUB (a run of one colour becomes zeros), or with UP
// where a row repeats the one above (all zeros), and compressed at zlib's fastest level in
// strips on several threads, whose pieces join into one deflate stream.

#include <QImage>
#include <QString>
#include <functional>

// Writes `image` as PNG to `path` (through a temporary beside it, renamed into place). Opaque
// formats are written as RGB, others as RGBA (not premultiplied). `threads` 0: one per core.
// False when the image is empty or the file cannot be written; the target is then unchanged.
bool LMWritePng(const QImage& image, const QString& path, int threads = 0);

// Draws rows `first` .. `last` - 1 of a picture. `picture` has the whole picture's size, but
// only those rows have memory: the drawing sets every pixel of them, with a painter clipped to
// them, and touches no other row. False stops the picture.
using LMDrawRows = std::function<bool(QImage& picture, int first, int last)>;

// Writes an opaque picture of width x height as PNG to `path` without holding all its pixels:
// the rows are drawn a band at a time on the calling thread (`bandRows` rows, 0: about 8 MB),
// and the bands drawn are filtered, compressed and written on other threads (`threads` 0: one
// per core) while the next is drawn. Its pixels are the ones LMWritePng writes of the whole
// picture. False when a drawing fails or leaves the picture in other memory or another format,
// the size is empty or too large, or the file cannot be written; the target is then unchanged.
bool LMWritePngInBands(const QString& path, int width, int height, const LMDrawRows& draw,
                       int threads = 0, int bandRows = 0);
