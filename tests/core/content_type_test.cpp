// Content types of asset responses: the sniffer's formats, its HTML rule, the
// extension table and how the two combine.
#include <gtest/gtest.h>

#include "core/assets/content_sniffer.hpp"
#include "core/assets/mime_types.hpp"

namespace veloro {
namespace {

// The span views the text without copying it, so the text must outlive it. The length comes from
// the view, which keeps zero bytes inside the data.
std::span<const uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::optional<std::string_view> sniff(std::string_view text) { return sniff_content_type(bytes(text)); }

// Pads with zero bytes up to size and never shortens a longer head, thanks to the max. A check
// that reads header fields beyond the signature then finds zeros instead of the end of the data.
std::string with_tail(std::string head, size_t size = 64) {
  head.resize(std::max(size, head.size()), '\0');
  return head;
}

TEST(ContentSniffer, RecognisesFormatsByTheirLeadingBytes) {
  using namespace std::string_literals;
  // The tar mark sits at offset 257, far behind the start. Five bytes replace five, so the block
  // stays 512 bytes long. The s suffix in the strings below keeps their zero bytes, where a plain
  // literal would end at the first one.
  std::string tar(512, '\0');
  tar.replace(257, 5, "ustar");
  // The fields agree with each other: the pixel data starts at 0x36 = 54, which is the 14-byte
  // file header plus the 0x28 = 40 bytes of the next header.
  std::string bmp = with_tail("BM"s + "\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s);
  std::string ico = with_tail("\0\0\x01\0\x01\0\x10\x10\0\0"s);
  // These four share the layout of a box length followed by "ftyp", and the brand after it decides
  // the type. The literal is split because a hex escape takes as many hex digits as follow, so
  // "\x18f" would swallow the "f". The ELF and xz strings are split for the same reason.
  std::string mp4 = with_tail("\0\0\0\x18" "ftypisom"s);
  std::string avif = with_tail("\0\0\0\x1C" "ftypavif"s);
  std::string mov = with_tail("\0\0\0\x14" "ftypqt  "s);
  std::string m4a = with_tail("\0\0\0\x20" "ftypM4A "s);
  // WebM and Matroska begin with the same four bytes and differ in the document type. Its length
  // byte comes just before it: 0x84 for the 4 letters of "webm", 0x88 for the 8 of "matroska".
  std::string webm = with_tail("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm"s);
  std::string mkv = with_tail("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x88matroska"s);
  // The 16-bit field at offset 16 tells the two ELF kinds apart: 2 for an executable, 3 for a
  // shared library.
  std::string elf_exec = with_tail("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0"s);
  std::string elf_shared = with_tail("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0"s);
  // The value at 0x3C is the offset of the PE signature. It points to 0x80, and a size of 0x84
  // leaves room for just those four bytes.
  std::string pe = with_tail("MZ"s, 0x84);
  pe[0x3C] = '\x80';
  pe.replace(0x80, 4, "PE\0\0"s);
  // A zip entry has a 30-byte header with the name length at offset 26, here 7 for "a/b.txt". The
  // name follows the header.
  std::string zip = with_tail("PK\x03\x04\x14\0\0\0\x08\0"s + std::string(16, '\0') + "\x07\0\0\0"s + "a/b.txt"s);
  // Eight zeros instead of sixteen leave room for the two sizes, both 0x14 = 20, the length of
  // "application/epub+zip". The entry is stored uncompressed, so that text is readable at offset
  // 30 + 8 = 38.
  std::string epub = with_tail("PK\x03\x04\x0A\0\0\0\0\0"s + std::string(8, '\0') + "\x14\0\0\0\x14\0\0\0"s +
                               "\x08\0\0\0mimetypeapplication/epub+zip"s);
  std::string docx = with_tail("PK\x03\x04\x14\0\0\0\x08\0"s + std::string(16, '\0') + "\x13\0\0\0"s +
                               "[Content_Types].xml......word/document.xml"s);
  std::string woff = with_tail("wOFF\0\x01\0\0"s);
  std::string mp3 = with_tail("\xFF\xFB\x90\x64"s);
  std::string id3 = with_tail("ID3\x04\0\0\0\0\0\0"s);
  // WAV and WebP are both RIFF files; the name at offset 8, behind the length, separates them.
  std::string wav = with_tail("RIFF\x24\0\0\0WAVEfmt "s);
  std::string webp = with_tail("RIFF\x24\0\0\0WEBPVP8 "s);
  // The codec's mark starts at offset 6 + 22 = 28, behind the page header. It decides between
  // audio/ogg and audio/opus.
  std::string ogg = with_tail("OggS\0\x02"s + std::string(22, '\0') + "\x01vorbis"s);
  std::string opus = with_tail("OggS\0\x02"s + std::string(22, '\0') + "OpusHead"s);
  // This also begins like a little-endian TIFF, so the "CR" at offset 8 must be tested before the
  // plain TIFF signature.
  std::string cr2 = with_tail("II*\0\x10\0\0\0CR\x02\0"s);

  // Several rows share their first bytes and depend on later ones or on the order of the checks. A
  // Java class and a universal Mach-O file both start with CA FE BA BE; the next number is 0x34 =
  // 52 in the first and 2 in the second. "#!AMR" would also pass as a script, and the epub and
  // docx as plain zip files.
  struct Case {
    std::string name;
    std::string data;
    std::string type;
  } cases[] = {
      {"wasm", "\0asm\x01\0\0\0"s, "application/wasm"},
      {"elf executable", elf_exec, "application/x-executable"},
      {"elf library", elf_shared, "application/x-sharedlib"},
      {"windows executable", pe, "application/vnd.microsoft.portable-executable"},
      {"java class", "\xCA\xFE\xBA\xBE\0\0\0\x34"s, "application/java-vm"},
      {"mach-o universal", "\xCA\xFE\xBA\xBE\0\0\0\x02"s, "application/x-mach-binary"},
      {"certificate", "-----BEGIN CERTIFICATE-----\nMIIB", "application/x-x509-ca-cert"},
      {"epub", epub, "application/epub+zip"},
      {"png", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"s, "image/png"},
      {"jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image/jpeg"},
      {"gif", "GIF89a\x01\0\x01\0"s, "image/gif"},
      {"webp", webp, "image/webp"},
      {"bmp", bmp, "image/bmp"},
      {"ico", ico, "image/vnd.microsoft.icon"},
      {"canon raw before tiff", cr2, "image/x-canon-cr2"},
      {"tiff", with_tail("MM\0*\0\0\0\x08"s), "image/tiff"},
      {"avif", avif, "image/avif"},
      {"mp4", mp4, "video/mp4"},
      {"quicktime", mov, "video/quicktime"},
      {"m4a", m4a, "audio/mp4"},
      {"webm", webm, "video/webm"},
      {"matroska", mkv, "video/x-matroska"},
      {"mp3 frame", mp3, "audio/mpeg"},
      {"mp3 tag", id3, "audio/mpeg"},
      {"wav", wav, "audio/x-wav"},
      {"ogg", ogg, "audio/ogg"},
      {"opus", opus, "audio/opus"},
      {"flac", "fLaC\0\0\0\x22"s, "audio/x-flac"},
      {"amr before scripts", "#!AMR\n", "audio/amr"},
      {"woff", woff, "font/woff"},
      {"woff2", with_tail("wOF2\0\x01\0\0"s), "font/woff2"},
      {"truetype", with_tail("\0\x01\0\0\0\x0F\0\x80"s), "font/ttf"},
      {"opentype", with_tail("OTTO\0\x0A\0\x80"s), "font/otf"},
      {"docx before zip", docx, "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"ole document", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s, "application/x-ole-storage"},
      {"pdf", "%PDF-1.7\n", "application/pdf"},
      {"rtf", "{\\rtf1\\ansi", "application/rtf"},
      {"zip", zip, "application/zip"},
      {"gzip", "\x1F\x8B\x08\0\0\0\0\0"s, "application/gzip"},
      {"bzip2", "BZh91AY&SY"s, "application/x-bzip2"},
      {"xz", "\xFD" "7zXZ\0\0"s, "application/x-xz"},
      {"zstd", "\x28\xB5\x2F\xFD\x04\0"s, "application/zstd"},
      {"7z", "7z\xBC\xAF\x27\x1C\0\x04"s, "application/x-7z-compressed"},
      {"rar", "Rar!\x1A\x07\x01\0"s, "application/vnd.rar"},
      {"tar", tar, "application/x-tar"},
      {"sqlite", "SQLite format 3\0"s, "application/vnd.sqlite3"},
      {"xml", "<?xml version=\"1.0\"?><a/>", "text/xml"},
      {"xml after a byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>", "text/xml"},
      {"shell script", "#!/bin/sh\necho hi\n", "text/x-shellscript"},
      {"html", "<!DOCTYPE html><html></html>", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sniff(c.data), c.type);
  }
}

TEST(ContentSniffer, LeavesTextAssetsAlone) {
  // No match means nullopt, which leaves the choice to the file extension. Some rows start with
  // the letters of a binary signature, such as "BM" or "ID3", but lack the fields behind it. An
  // SVG without an XML declaration is not recognised either.
  const char* texts[] = {
      "console.log('app');",
      "import { a } from './a.js';",
      "body { margin: 0 }",
      "@import url(x.css);",
      "{\"key\": [1, 2, 3]}",
      "[1, 2]",
      "just words",
      "BMW and MZ are not files",  // short binary signatures need their header fields
      "ID3 is a tag",
      "DDS   ",
      "PK but no zip",
      "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
      "",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(sniff(text), std::nullopt);
  }
}

TEST(ContentSniffer, HtmlNeedsAKnownTagFollowedByABlankOrTheEndOfTheTag) {
  // Leading blanks are skipped and case is ignored, then the byte after a known tag must be a
  // space or ">". So "<!-- comment -->" passes, while "<!---->" has a "-" after "<!--" and fails.
  // "<abbr>" begins with the known "<a", but a "b" follows. A newline may come before the tag but
  // does not end it.
  struct Case {
    std::string text;
    bool html;
  } cases[] = {
      {"<!DOCTYPE HTML>", true},
      {"<!doctype html>", true},
      {" \t\r\n\f<html lang=\"fr\">", true},
      {"<HEAD>", true},
      {"<script src=x>", true},
      {"<iframe src=x>", true},
      {"<h1>Title", true},
      {"<div>", true},
      {"<font face=x>", true},
      {"<table>", true},
      {"<a href=x>", true},
      {"<style>", true},
      {"<title>", true},
      {"<b>bold", true},
      {"<body>", true},
      {"<br>", true},
      {"<p>text", true},
      {"<!-- comment -->", true},
      {"<!---->", false},
      {"<html", false},         // nothing follows the tag
      {"<htmlx>", false},
      {"<html\n>", false},      // only a blank or ">" ends the tag
      {"<span>", false},
      {"<h2>", false},
      {"<abbr>", false},
      {"<bdi>", false},
      {"<pre>", false},
      {"x<html>", false},
      {"\v<html>", false},      // a vertical tab is not skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(looks_like_html(bytes(c.text)), c.html);
    // The full sniffer must agree with the HTML rule in both directions, so no earlier signature
    // may claim an HTML row.
    EXPECT_EQ(sniff(c.text) == std::optional<std::string_view>("text/html"), c.html);
  }
}

TEST(MimeTypes, ExtensionsAreMatchedExactly) {
  // Case matters, so "JS" is unknown. An unknown or empty extension gives text/html, even for
  // "png" and "wasm", whose real files are recognised by their leading bytes instead.
  struct Case {
    std::string extension;
    std::string type;
  } cases[] = {
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"JS", "text/html"},
      {"png", "text/html"},
      {"wasm", "text/html"},
      {"", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(mime_type_of_extension(c.extension), c.type);
  }
  // The extension is what follows the last dot. Without a dot the whole path is returned, so a
  // file named "js" counts as JavaScript while "docs/readme" matches nothing in the table. A final
  // dot gives an empty extension.
  EXPECT_EQ(asset_extension("app.min.js"), "js");
  EXPECT_EQ(asset_extension("docs/readme"), "docs/readme");
  EXPECT_EQ(asset_extension("js"), "js");
  EXPECT_EQ(asset_extension("archive."), "");
}

TEST(MimeTypes, SniffingComesFirstExceptForSvgAndPlainText) {
  const std::string page = "<!DOCTYPE html><title>x</title>";
  const std::string png("\x89PNG\r\n\x1A\n", 8);
  // An HTML body overrides ".js" but not ".svg", and an XML declaration gives text/xml for ".xml"
  // but still image/svg+xml for ".svg". PNG bytes win over ".jpg". Bodies that are not recognised
  // take the type of their extension, and "docs", which has none, ends at text/html.
  struct Case {
    std::string body;
    std::string path;
    std::string type;
  } cases[] = {
      {page, "app.js", "text/html"},
      {page, "logo.svg", "image/svg+xml"},
      {"<?xml version=\"1.0\"?><svg/>", "logo.svg", "image/svg+xml"},
      {"<?xml version=\"1.0\"?><svg/>", "logo.xml", "text/xml"},
      {png, "photo.jpg", "image/png"},
      {"let a = 1;", "app.js", "text/javascript"},
      {"a,b\n1,2\n", "table.csv", "text/csv"},
      {"words", "notes.txt", "text/plain"},
      {"words", "docs", "text/html"},
      {"words", "js", "text/javascript"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(asset_content_type(bytes(c.body), c.path), c.type);
  }
}

}  // namespace
}  // namespace veloro
