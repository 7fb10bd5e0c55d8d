/*
 * Decodes a picture file into one common form, 32-bit ARGB values with the top row first, so that
 * pictures from different formats can be compared pixel by pixel. ReadPictureFile picks a decoder
 * by the extension alone, not by the content; each decoder opens the path itself and reports
 * failure through a ReadPicture of width 0. Check the width before calling At. The decoders share
 * no state of their own, but ReadTiff switches off libtiff's warnings for the whole process.
 */
#pragma once
// Picture files read back by libraries other than the program's own writer (libpng, libjpeg,
// giflib, libtiff and a BMP header reader), so a test sees what another program would see.

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ideora::test {

// Pixels as 0xAARRGGBB, rows top first; width 0 when the file could not be read.
struct ReadPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  // No bounds check: in a picture 10 wide, At(3, 2) reads pixels[23], and an x equal to width
  // reads the start of the next row.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Channels must be 0 to 255, since nothing is masked and a larger value would spill into its
// neighbour. Argb(255, 16, 32, 48) gives 0xFF102030.
inline uint32_t Argb(int a, int r, int g, int b) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

inline ReadPicture ReadPng(const std::filesystem::path& file) {
  ReadPicture out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return out;
  // Set between the two libpng calls: it makes libpng convert whatever the file holds to four
  // 8-bit channels, and PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  for (size_t i = 0; i + 3 < buffer.size(); i += 4)
    out.pixels.push_back(Argb(buffer[i + 3], buffer[i + 2], buffer[i + 1], buffer[i]));
  return out;
}

// manager must stay the first member, because error_exit casts libjpeg's pointer to it back to
// JpegError to reach jump.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

inline ReadPicture ReadJpeg(const std::filesystem::path& file) {
  ReadPicture out;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return out;
  jpeg_decompress_struct info{};
  JpegError error{};
  // Declared before setjmp, so that a jump back never skips its destructor.
  std::vector<uint8_t> row;
  info.err = jpeg_std_error(&error.manager);
  // The default error_exit ends the process; this one returns to the setjmp below instead. It has
  // to replace the default after jpeg_std_error has filled in the table.
  error.manager.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
  };
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return ReadPicture();
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  // jpeg_read_header sets a default here and jpeg_start_decompress acts on it, so the choice
  // belongs between them. The row buffer of three bytes per pixel relies on it.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width);
  row.resize(static_cast<size_t>(w) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < w; ++x)
      out.pixels.push_back(Argb(255, row[static_cast<size_t>(x) * 3],
                                row[static_cast<size_t>(x) * 3 + 1],
                                row[static_cast<size_t>(x) * 3 + 2]));
  }
  out.width = w;
  out.height = static_cast<int>(info.output_height);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return out;
}

inline ReadPicture ReadGif(const std::filesystem::path& file) {
  ReadPicture out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
  if (!gif) return out;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    DGifCloseFile(gif, &error);
    return out;
  }
  const SavedImage& frame = gif->SavedImages[0];
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  GraphicsControlBlock gcb{};
  // The zeroed block names index 0 as transparent; this value matches no pixel index, so a frame
  // without transparency comes out opaque.
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(gif, 0, &gcb);
  out.width = frame.ImageDesc.Width;
  out.height = frame.ImageDesc.Height;
  for (int i = 0; i < out.width * out.height; ++i) {
    const int index = frame.RasterBits[i];
    // RasterBits may name a colour beyond the map. out already has its size by now, so a fresh
    // ReadPicture is returned to signal the failure.
    if (!map || index >= map->ColorCount) {
      DGifCloseFile(gif, &error);
      return ReadPicture();
    }
    const GifColorType c = map->Colors[index];
    out.pixels.push_back(Argb(index == gcb.TransparentColor ? 0 : 255, c.Red, c.Green, c.Blue));
  }
  DGifCloseFile(gif, &error);
  return out;
}

inline ReadPicture ReadTiff(const std::filesystem::path& file) {
  ReadPicture out;
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(file.c_str(), "r");
  if (!tif) return out;
  uint32_t w = 0;
  uint32_t h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
  if (w == 0 || h == 0 ||
      !TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    TIFFClose(tif);
    return out;
  }
  TIFFClose(tif);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  // libtiff packs red into the lowest byte, so copying the values unchanged would swap red and
  // blue.
  for (uint32_t p : raster)
    out.pixels.push_back(Argb(static_cast<int>(TIFFGetA(p)), static_cast<int>(TIFFGetR(p)),
                              static_cast<int>(TIFFGetG(p)), static_cast<int>(TIFFGetB(p))));
  return out;
}

// 24- and 32-bit uncompressed (or bit-field) BMP, as writers of full-colour pictures make them.
inline ReadPicture ReadBmp(const std::filesystem::path& file) {
  ReadPicture out;
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  };
  // u32 checks no bounds. The 54 bytes are the 14-byte file header and the 40-byte info header,
  // which cover the fields read below.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return out;
  const uint32_t offset = u32(10);
  const auto w = static_cast<int32_t>(u32(18));
  const auto rawH = static_cast<int32_t>(u32(22));
  const int bpp = b[28] | (b[29] << 8);
  const uint32_t compression = u32(30);
  if (w <= 0 || rawH == 0 || (bpp != 24 && bpp != 32) || (compression != 0 && compression != 3))
    return out;
  const bool topDown = rawH < 0;
  const int h = topDown ? -rawH : rawH;
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and are stored
  // in 16.
  const size_t stride = ((static_cast<size_t>(w) * static_cast<size_t>(bpp) / 8) + 3) & ~size_t{3};
  if (offset + stride * static_cast<size_t>(h) > b.size()) return out;
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    // A positive height means the bottom row comes first: with h = 3, y = 0 reads stored row 2.
    const size_t row = offset + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const size_t p = row + static_cast<size_t>(x) * static_cast<size_t>(bpp / 8);
      // The fourth byte is taken as alpha even in a plain 32-bit file, so a writer that leaves it
      // 0 reads back as transparent.
      const int a = bpp == 32 ? b[p + 3] : 255;
      out.pixels[static_cast<size_t>(y * w + x)] = Argb(a, b[p + 2], b[p + 1], b[p]);
    }
  }
  return out;
}

// By the file's extension: bmp, jpg, gif, tiff, png.
inline ReadPicture ReadPictureFile(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".png") return ReadPng(file);
  if (ext == ".jpg" || ext == ".jpeg") return ReadJpeg(file);
  if (ext == ".gif") return ReadGif(file);
  if (ext == ".tif" || ext == ".tiff") return ReadTiff(file);
  if (ext == ".bmp") return ReadBmp(file);
  return ReadPicture();
}

}  // namespace ideora::test
