#pragma once
// A PNG writer for the web export's pictures. A page's map can hold a hundred million pixels of
// mostly flat colour: rows are filtered with SUB (a run of one colour becomes zeros), or with UP
// where a row repeats the one above (all zeros), and compressed at zlib's fastest level in
// strips on several threads, whose pieces join into one deflate stream.

#include <QImage>
#include <QString>
#include <functional>
#include <vector>

// Writes `image` as PNG to `path` (through a temporary beside it, renamed into place). Opaque
// formats are written as RGB, others as RGBA (not premultiplied). `threads` 0: one per core.
// False when the image is empty or the file cannot be written; the target is then unchanged.
bool LMWritePng(const QImage& image, const QString& path, int threads = 0);

// Draws rows `first` .. `last` - 1 of a picture. `picture` has the whole picture's size, but
// only those rows have memory, which comes set to the writer's ground colour: the drawing draws
// on them with a painter kept to them; what it sets in other rows is never read. False stops
// the picture.
using LMDrawRows = std::function<bool(QImage& picture, int first, int last)>;

// Writes an opaque picture of width x height as PNG to `path` without holding all its pixels:
// the rows are drawn a band at a time on the calling thread, and the bands drawn are filtered,
// compressed and written on other threads (`threads` 0: one per core) while the next is drawn.
// `bandEnds` holds where each band ends (one past its last row), increasing, the last being the
// height; empty: bands of LMBandRows rows. `ground` is the colour the rows come in. Its pixels
// are the ones LMWritePng writes of the picture drawn whole. False when a drawing fails or leaves
// the picture in other memory or another format, the size is empty or too large, the bands do not
// cover the rows in order, or the file cannot be written; the target is then unchanged.
bool LMWritePngInBands(const QString& path, int width, int height, const LMDrawRows& draw,
                       int threads = 0, std::vector<int> bandEnds = {}, QRgb ground = 0xFFFFFFFFu);

// The rows of a band of about 8 MB of a picture this wide: three bands are a fraction of a
// large picture (fresh memory is dear).
int LMBandRows(int width);
// The ends of bands of `rows` rows over a picture this high; empty for no rows.
std::vector<int> LMEvenBands(int height, int rows);
