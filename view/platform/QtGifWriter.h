#pragma once
// GIF pictures for the image service: Qt reads GIF but cannot write it, so the colours are
// reduced to the picture's most frequent ones here and the file is written with giflib.

#include <QImage>
#include <cstdint>
#include <vector>

// The picture as GIF bytes: one frame, at most 256 colours, fully transparent pixels kept
// transparent. Empty on failure.
std::vector<uint8_t> EncodeGifPicture(const QImage& image);
