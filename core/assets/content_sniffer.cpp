// The signature table. Formats are tried in order, so a more specific format
// comes before the general one whose signature it shares (a Canon raw image
// before TIFF, an EPUB before ZIP, AMR audio before a "#!" script). Short
// signatures that plain text could begin with are checked with some of the
// format's header fields as well, so a text asset is not mistaken for them.
#include "core/assets/content_sniffer.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace veloro {

namespace {

using namespace std::string_view_literals;
using Bytes = std::span<const uint8_t>;

// A body that ends before the signature does is a plain mismatch, so callers may probe far offsets
// without a size check. Signatures holding a NUL need the sv suffix: a plain literal is measured
// up to its first NUL, so "\0asm" would become empty and match at once.
bool at(Bytes b, size_t offset, std::string_view signature) {
  if (b.size() < offset + signature.size()) return false;
  // Where char is signed, the signature byte \x89 would without the cast compare as -119 with 137
  // and never match.
  return std::equal(signature.begin(), signature.end(), b.begin() + offset,
                    [](char s, uint8_t byte) { return static_cast<uint8_t>(s) == byte; });
}
bool starts(Bytes b, std::string_view signature) { return at(b, 0, signature); }

// Lowest byte first: 7C 00 00 00 gives 124. A read past the end gives 0, so a caller that would
// accept 0 must check the size first, as bitmap does. The top byte is widened because 0x80 or
// more, shifted by 24, does not fit an int.
uint32_t le32(Bytes b, size_t offset) {
  if (b.size() < offset + 4) return 0;
  return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | static_cast<uint32_t>(b[offset + 3]) << 24;
}
// Highest byte first: 00 00 00 34 gives 52, and a short body again gives 0.
uint32_t be32(Bytes b, size_t offset) {
  if (b.size() < offset + 4) return 0;
  return static_cast<uint32_t>(b[offset]) << 24 | b[offset + 1] << 16 | b[offset + 2] << 8 | b[offset + 3];
}
uint16_t le16(Bytes b, size_t offset) {
  if (b.size() < offset + 2) return 0;
  return static_cast<uint16_t>(b[offset] | b[offset + 1] << 8);
}

// An ISO base media file ("ftyp" box) whose major brand is one of `brands`.
bool ftyp(Bytes b, std::initializer_list<std::string_view> brands) {
  // The box size in bytes 0 to 3 is not looked at. The major brand at 8 alone decides; compatible
  // brands further on play no part.
  if (!at(b, 4, "ftyp")) return false;
  return std::any_of(brands.begin(), brands.end(), [&](std::string_view brand) { return at(b, 8, brand); });
}

bool riff(Bytes b, std::string_view form) { return starts(b, "RIFF") && at(b, 8, form); }

// A ZIP archive whose first entry is named `name`.
bool zip_first_entry(Bytes b, std::string_view name) {
  // The local file header has the name length at 26 and the name at 30. Comparing the length too
  // refuses a longer name that merely begins with `name`.
  return starts(b, "PK\x03\x04"sv) && le16(b, 26) == name.size() && at(b, 30, name);
}
// A ZIP archive naming `needle` among its first entries.
bool zip_mentions(Bytes b, std::string_view needle) {
  if (!starts(b, "PK\x03\x04"sv)) return false;
  // Entry names stand uncompressed in the archive, so a plain search finds them without walking
  // the headers. An entry that starts beyond the first 8,192 bytes is not seen.
  std::string_view head(reinterpret_cast<const char*>(b.data()), std::min<size_t>(b.size(), 8192));
  return head.find(needle) != std::string_view::npos;
}
// A ZIP archive whose stored "mimetype" entry (ODF, EPUB) holds `mime`.
bool zip_mimetype(Bytes b, std::string_view mime) {
  // 38 is the name's offset 30 plus the 8 letters of "mimetype"; the contents start there when the
  // header has no extra field.
  return zip_first_entry(b, "mimetype") && at(b, 38, mime);
}

// Types are 1 object, 2 executable, 3 shared object and 4 core dump. A position-independent
// executable carries 3 and so comes out as a shared library. A body too short for the field yields
// 0, which no row asks for.
bool elf_type(Bytes b, uint16_t type) {
  if (!starts(b, "\x7F" "ELF")) return false;
  // e_type follows the 16-byte identification, in the file's byte order.
  uint16_t value = b.size() > 17 ? (b[5] == 2 ? static_cast<uint16_t>(b[16] << 8 | b[17]) : le16(b, 16)) : 0;
  return value == type;
}

// The DOS header takes 64 bytes and its field at 0x3C locates the PE header: with 80 00 00 00
// there, "PE\0\0" must stand at offset 128. An offset beyond the body simply fails in at().
bool portable_executable(Bytes b) {
  if (!starts(b, "MZ") || b.size() < 64) return false;
  uint32_t header = le32(b, 0x3C);
  return at(b, header, "PE\0\0"sv);
}

// Two letters are weak evidence, so the reserved field at 6 must be zero and the info header size
// at 14 a known one. The minimum of 26 is the 14-byte file header plus the smallest info header,
// 12.
bool bitmap(Bytes b) {
  if (!starts(b, "BM") || b.size() < 26 || le32(b, 6) != 0) return false;
  uint32_t info = le32(b, 14);
  return info == 12 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124;
}

// The minimum of 22 is a 6-byte header plus one 16-byte entry. `type` is 1 for icons and 2 for
// cursors; at least one image is required, and the first entry's reserved byte, at 6 + 3 = 9, must
// be zero.
bool windows_icon(Bytes b, uint8_t type) {
  return b.size() >= 22 && b[0] == 0 && b[1] == 0 && b[2] == type && b[3] == 0 && le16(b, 4) > 0 && b[9] == 0;
}

bool mpeg_audio_frame(Bytes b) {
  // Frame sync, MPEG-1/2/2.5, layer III or II, a bitrate index and sampling
  // rate that are not reserved.
  if (b.size() < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  // Layer bits 1 mean layer III and 2 mean layer II. FF FB 90 gives version 3, layer 1, bitrate 9
  // and rate 0, and passes. UTF-16 text starting with FF FE gives layer 3 and is refused.
  uint8_t version = (b[1] >> 3) & 3, layer = (b[1] >> 1) & 3;
  uint8_t bitrate = b[2] >> 4, rate = (b[2] >> 2) & 3;
  return version != 1 && (layer == 1 || layer == 2) && bitrate != 15 && rate != 3;
}

// Mask 0xF6 leaves out the MPEG version and checksum bits, so F1 and F9 both pass, but it requires
// zero layer bits. mpeg_audio_frame refuses those, so the two tests never overlap. FF F1 50 has
// sampling index 4, below the limit of 13.
bool adts_audio(Bytes b) {
  return b.size() >= 7 && b[0] == 0xFF && (b[1] & 0xF6) == 0xF0 && ((b[2] >> 2) & 0xF) < 13;
}

// After the block size digit comes the marker of a first block or, for empty content, the
// end-of-stream marker. Either takes six bytes, hence the minimum of 3 + 1 + 6 = 10.
bool bzip2(Bytes b) {
  return starts(b, "BZh") && b.size() >= 10 && b[3] >= '1' && b[3] <= '9' &&
         (at(b, 4, "\x31\x41\x59\x26\x53\x59"sv) || at(b, 4, "\x17\x72\x45\x38\x50\x90"sv));
}

// Class files share this magic with universal Mach-O files, and the next four bytes decide. Here
// they are the minor and major version, so version 52.0 reads as 52.
bool java_class(Bytes b) { return starts(b, "\xCA\xFE\xBA\xBE"sv) && be32(b, 4) >= 45; }
// Here the same four bytes count architectures, such as 2. The bound of 45 makes this test and
// java_class exclude each other, so their rows may stand in either order; 0, also the result for a
// short body, passes neither.
bool mach_o_universal(Bytes b) {
  return starts(b, "\xCA\xFE\xBA\xBE"sv) && be32(b, 4) > 0 && be32(b, 4) < 45;
}

// WebM shares its magic with other Matroska files, so the webm row has to precede the row that
// accepts the magic alone.
bool matroska_with_doctype(Bytes b, std::string_view doctype) {
  if (!starts(b, "\x1A\x45\xDF\xA3"sv)) return false;
  std::string_view head(reinterpret_cast<const char*>(b.data()), std::min<size_t>(b.size(), 64));
  // The DocType element (0x4282), its one-byte size, then the name.
  size_t found = head.find("\x42\x82"sv);
  // Adding 3 steps over the two ID bytes and the size byte. The npos test must come first, because
  // npos + 3 would wrap round to offset 2.
  return found != std::string_view::npos && at(b, found + 3, doctype);
}

// Three letters could begin ordinary text; a version byte below 64 rules out a letter in fourth
// place.
bool flash(Bytes b) {
  return (starts(b, "FWS") || starts(b, "CWS") || starts(b, "ZWS")) && b.size() >= 8 && b[3] > 0 && b[3] < 64;
}

bool direct_draw_surface(Bytes b) { return starts(b, "DDS ") && le32(b, 4) == 124; }

// The shift leaves the 16-bit table count at offset 4: 00 0C 00 80 gives 12. A font without tables
// is refused.
bool truetype(Bytes b) { return starts(b, "\x00\x01\x00\x00"sv) && b.size() >= 12 && be32(b, 4) >> 16 > 0; }

// The first field is the size of the whole file, so this matches only when `b` is the complete
// asset, not a prefix of it.
bool embedded_open_type(Bytes b) {
  return b.size() >= 36 && at(b, 34, "LP") && le32(b, 0) == b.size();
}

bool mpeg_program_stream(Bytes b) { return starts(b, "\x00\x00\x01\xBA"sv) || starts(b, "\x00\x00\x01\xB3"sv); }

// The first packet starts at 28, after a 27-byte page header and a one-byte segment table. The
// Theora and Opus rows must stand before the one that takes other Ogg streams as audio.
bool ogg_with(Bytes b, std::string_view codec) { return starts(b, "OggS") && at(b, 28, codec); }

// Volume descriptors start at sector 16: 16 * 2,048 = 0x8000, and the identifier follows a type
// byte, hence 0x8001. The next two sectors are tried as well.
bool iso_image(Bytes b) { return at(b, 0x8001, "CD001") || at(b, 0x8801, "CD001") || at(b, 0x9001, "CD001"); }

// Entries must be upper case, since looks_like_html raises only the body's letters. Their order is
// free, because a tag must also end: "<BODY>" does not pass as "<B".
constexpr std::array<std::string_view, 17> kHtmlTags = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV",  "<FONT", "<TABLE",
    "<A",             "<STYLE", "<TITLE", "<B",    "<BODY",   "<BR", "<P", "<!--",
};

// A UTF-8 byte order mark may precede the declaration and moves it to offset 3; leading blanks are
// not skipped.
bool xml(Bytes b) {
  size_t start = starts(b, "\xEF\xBB\xBF"sv) ? 3 : 0;
  return at(b, start, "<?xml");
}

// The matcher is a plain function pointer, so a lambda used in a row cannot capture anything.
struct Format {
  std::string_view mime;
  bool (*matches)(Bytes);
};

// Executables and bytecode, certificates, e-books, images, video, audio,
// fonts, documents, archives, then text.
constexpr Format kFormats[] = {
    // Executables, libraries and bytecode.
    {"application/wasm", [](Bytes b) { return starts(b, "\0asm"sv); }},
    {"application/x-executable", [](Bytes b) { return elf_type(b, 2); }},
    {"application/x-sharedlib", [](Bytes b) { return elf_type(b, 3); }},
    {"application/x-object", [](Bytes b) { return elf_type(b, 1); }},
    {"application/x-coredump", [](Bytes b) { return elf_type(b, 4); }},
    {"application/vnd.microsoft.portable-executable", portable_executable},
    {"application/x-mach-binary",
     [](Bytes b) {
       return starts(b, "\xFE\xED\xFA\xCE"sv) || starts(b, "\xFE\xED\xFA\xCF"sv) || starts(b, "\xCE\xFA\xED\xFE"sv) ||
              starts(b, "\xCF\xFA\xED\xFE"sv) || mach_o_universal(b);
     }},
    {"application/java-vm", java_class},
    {"application/vnd.android.dex", [](Bytes b) { return starts(b, "dex\n") && at(b, 7, "\0"sv); }},
    {"application/vnd.android.dey", [](Bytes b) { return starts(b, "dey\n") && at(b, 7, "\0"sv); }},
    {"application/x-lua-bytecode", [](Bytes b) { return starts(b, "\x1BLua"); }},
    {"application/x-llvm", [](Bytes b) { return starts(b, "BC\xC0\xDE"); }},
    {"application/x-shockwave-flash", flash},
    {"application/x-ms-shortcut", [](Bytes b) { return starts(b, "\x4C\x00\x00\x00\x01\x14\x02\x00"sv); }},
    {"application/x-google-chrome-extension", [](Bytes b) { return starts(b, "Cr24") && b.size() >= 16; }},
    // Certificates and keys.
    {"application/x-x509-ca-cert", [](Bytes b) { return starts(b, "-----BEGIN CERTIFICATE-----"); }},
    {"application/pgp-keys", [](Bytes b) { return starts(b, "-----BEGIN PGP PUBLIC KEY BLOCK-----"); }},
    {"application/pgp-signature", [](Bytes b) { return starts(b, "-----BEGIN PGP SIGNATURE-----"); }},
    {"application/pgp-encrypted", [](Bytes b) { return starts(b, "-----BEGIN PGP MESSAGE-----"); }},
    {"application/x-java-keystore", [](Bytes b) { return starts(b, "\xFE\xED\xFE\xED"sv); }},
    // E-books.
    {"application/epub+zip", [](Bytes b) { return zip_mimetype(b, "application/epub+zip"); }},
    {"application/x-mobipocket-ebook", [](Bytes b) { return at(b, 60, "BOOKMOBI"); }},
    {"image/vnd.djvu", [](Bytes b) { return starts(b, "AT&TFORM") && (at(b, 12, "DJVU") || at(b, 12, "DJVM")); }},
    // Images.
    {"image/png", [](Bytes b) { return starts(b, "\x89PNG\r\n\x1A\n"); }},
    {"image/jpeg", [](Bytes b) { return starts(b, "\xFF\xD8\xFF"); }},
    {"image/gif", [](Bytes b) { return starts(b, "GIF87a") || starts(b, "GIF89a"); }},
    {"image/webp", [](Bytes b) { return riff(b, "WEBP"); }},
    {"image/x-canon-cr2", [](Bytes b) { return starts(b, "II*\0"sv) && at(b, 8, "CR\x02"); }},
    {"image/x-canon-cr3", [](Bytes b) { return ftyp(b, {"crx "}); }},
    {"image/tiff", [](Bytes b) { return starts(b, "II*\0"sv) || starts(b, "MM\0*"sv); }},
    {"image/bmp", bitmap},
    {"image/vnd.microsoft.icon", [](Bytes b) { return windows_icon(b, 1); }},
    {"image/x-win-bitmap", [](Bytes b) { return windows_icon(b, 2); }},
    {"image/vnd.adobe.photoshop", [](Bytes b) { return starts(b, "8BPS") && b.size() >= 26; }},
    {"image/avif", [](Bytes b) { return ftyp(b, {"avif", "avis"}); }},
    {"image/heic", [](Bytes b) { return ftyp(b, {"heic", "heix", "heim", "heis"}); }},
    {"image/heic-sequence", [](Bytes b) { return ftyp(b, {"hevc", "hevx"}); }},
    {"image/heif", [](Bytes b) { return ftyp(b, {"mif1", "msf1"}); }},
    {"image/jp2", [](Bytes b) { return starts(b, "\0\0\0\x0CjP  \r\n\x87\n"sv); }},
    {"image/jxl", [](Bytes b) { return starts(b, "\xFF\x0A") || starts(b, "\0\0\0\x0CJXL \r\n\x87\n"sv); }},
    {"image/vnd.ms-photo", [](Bytes b) { return starts(b, "II\xBC\x01"); }},
    {"image/x-olympus-orf", [](Bytes b) { return starts(b, "IIRO\x08\0"sv) || starts(b, "IIRS\x08\0"sv); }},
    {"image/x-panasonic-rw2", [](Bytes b) { return starts(b, "IIU\0\x18\0\0\0"sv); }},
    {"image/x-fujifilm-raf", [](Bytes b) { return starts(b, "FUJIFILMCCD-RAW"); }},
    {"image/x-exr", [](Bytes b) { return starts(b, "\x76\x2F\x31\x01"); }},
    {"image/ktx", [](Bytes b) { return starts(b, "\xABKTX 11\xBB\r\n\x1A\n"); }},
    {"image/ktx2", [](Bytes b) { return starts(b, "\xABKTX 20\xBB\r\n\x1A\n"); }},
    {"image/vnd-ms.dds", direct_draw_surface},
    {"image/x-icns", [](Bytes b) { return starts(b, "icns") && be32(b, 4) == b.size(); }},
    {"image/qoi", [](Bytes b) { return starts(b, "qoif") && b.size() >= 14 && (b[12] == 3 || b[12] == 4); }},
    {"image/x-xcf", [](Bytes b) { return starts(b, "gimp xcf "); }},
    // Video.
    {"video/x-m4v", [](Bytes b) { return ftyp(b, {"M4V ", "M4VH", "M4VP"}); }},
    {"video/quicktime", [](Bytes b) { return ftyp(b, {"qt  "}); }},
    {"video/3gpp2", [](Bytes b) { return ftyp(b, {"3g2a", "3g2b", "3g2c"}); }},
    {"video/3gpp", [](Bytes b) { return ftyp(b, {"3gp4", "3gp5", "3gp6", "3gp7", "3gs7", "3ge6", "3ge7", "3gg6"}); }},
    {"audio/mp4", [](Bytes b) { return ftyp(b, {"M4A ", "M4B ", "M4P ", "F4A ", "F4B "}); }},
    {"video/mp4",
     [](Bytes b) {
       // The rows above have already taken the M4V, QuickTime, 3GPP and audio brands, which sit in
       // the same box.
       return ftyp(b, {"isom", "iso2", "iso3", "iso4", "iso5", "iso6", "mp41", "mp42", "avc1", "dash", "mmp4", "MSNV",
                       "NDAS", "NDSC", "NDSH", "NDSM", "NDSP", "NDSS", "NDXC", "NDXH", "NDXM", "NDXP", "NDXS", "F4V ",
                       "F4P "});
     }},
    {"video/webm", [](Bytes b) { return matroska_with_doctype(b, "webm"); }},
    {"video/x-matroska", [](Bytes b) { return starts(b, "\x1A\x45\xDF\xA3"sv); }},
    {"video/x-msvideo", [](Bytes b) { return riff(b, "AVI "); }},
    {"video/x-flv", [](Bytes b) { return starts(b, "FLV\x01"); }},
    {"video/x-ms-asf", [](Bytes b) { return starts(b, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"); }},
    {"video/mpeg", mpeg_program_stream},
    {"video/ogg", [](Bytes b) { return ogg_with(b, "\x80theora"); }},
    {"video/quicktime",
     [](Bytes b) { return at(b, 4, "moov") || at(b, 4, "mdat") || at(b, 4, "wide") || at(b, 4, "pnot"); }},
    // Audio.
    {"audio/amr", [](Bytes b) { return starts(b, "#!AMR"); }},
    {"audio/mpeg", [](Bytes b) { return (starts(b, "ID3") && b.size() >= 10 && b[3] < 5) || mpeg_audio_frame(b); }},
    {"audio/aac", adts_audio},
    {"audio/x-flac", [](Bytes b) { return starts(b, "fLaC"); }},
    {"audio/opus", [](Bytes b) { return ogg_with(b, "OpusHead"); }},
    {"audio/ogg", [](Bytes b) { return starts(b, "OggS\0"sv); }},
    {"audio/x-wav", [](Bytes b) { return riff(b, "WAVE"); }},
    {"audio/x-aiff", [](Bytes b) { return starts(b, "FORM") && (at(b, 8, "AIFF") || at(b, 8, "AIFC")); }},
    {"audio/midi", [](Bytes b) { return starts(b, "MThd\0\0\0\x06"sv); }},
    {"audio/x-dsf", [](Bytes b) { return starts(b, "DSD \x1C\0\0\0"sv); }},
    {"audio/x-ape", [](Bytes b) { return starts(b, "MAC ") && b.size() >= 8 && le16(b, 4) >= 3800; }},
    {"audio/x-wavpack", [](Bytes b) { return starts(b, "wvpk") && b.size() >= 32; }},
    {"audio/x-caf", [](Bytes b) { return starts(b, "caff\0\x01"sv); }},
    {"audio/basic", [](Bytes b) { return starts(b, ".snd\0\0\0"sv); }},
    // Fonts.
    {"font/woff", [](Bytes b) { return starts(b, "wOFF") && b.size() >= 44; }},
    {"font/woff2", [](Bytes b) { return starts(b, "wOF2") && b.size() >= 48; }},
    {"font/ttf", truetype},
    {"font/otf", [](Bytes b) { return starts(b, "OTTO\0"sv); }},
    {"font/collection", [](Bytes b) { return starts(b, "ttcf\0"sv); }},
    {"application/vnd.ms-fontobject", embedded_open_type},
    // Documents.
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
     [](Bytes b) { return zip_mentions(b, "word/"); }},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
     [](Bytes b) { return zip_mentions(b, "xl/"); }},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation",
     [](Bytes b) { return zip_mentions(b, "ppt/"); }},
    {"application/vnd.oasis.opendocument.text",
     [](Bytes b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.text"); }},
    {"application/vnd.oasis.opendocument.spreadsheet",
     [](Bytes b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.spreadsheet"); }},
    {"application/vnd.oasis.opendocument.presentation",
     [](Bytes b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.presentation"); }},
    {"application/x-ole-storage", [](Bytes b) { return starts(b, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }},
    {"application/pdf", [](Bytes b) { return starts(b, "%PDF-"); }},
    {"application/postscript", [](Bytes b) { return starts(b, "%!PS"); }},
    {"application/rtf", [](Bytes b) { return starts(b, "{\\rtf"); }},
    {"application/vnd.sqlite3", [](Bytes b) { return starts(b, "SQLite format 3\0"sv); }},
    {"application/dicom", [](Bytes b) { return at(b, 128, "DICM"); }},
    {"application/x-blender", [](Bytes b) { return starts(b, "BLENDER"); }},
    {"model/gltf-binary", [](Bytes b) { return starts(b, "glTF") && b.size() >= 12 && le32(b, 4) == 2; }},
    {"application/vnd.apache.parquet", [](Bytes b) { return starts(b, "PAR1") && b.size() >= 12; }},
    {"application/vnd.apache.arrow.file", [](Bytes b) { return starts(b, "ARROW1\0\0"sv); }},
    {"application/avro", [](Bytes b) { return starts(b, "Obj\x01"); }},
    {"application/vnd.tcpdump.pcap",
     [](Bytes b) { return starts(b, "\xD4\xC3\xB2\xA1") || starts(b, "\xA1\xB2\xC3\xD4"); }},
    {"application/x-bittorrent", [](Bytes b) { return starts(b, "d8:announce"); }},
    {"application/x-nintendo-nes-rom", [](Bytes b) { return starts(b, "NES\x1A"); }},
    // Archives and compressed data.
    {"application/java-archive", [](Bytes b) { return zip_mentions(b, "META-INF/MANIFEST.MF"); }},
    {"application/vnd.android.package-archive", [](Bytes b) { return zip_mentions(b, "AndroidManifest.xml"); }},
    {"application/zip",
     [](Bytes b) { return starts(b, "PK\x03\x04"sv) || starts(b, "PK\x05\x06"sv) || starts(b, "PK\x07\x08"sv); }},
    {"application/vnd.rar", [](Bytes b) { return starts(b, "Rar!\x1A\x07"); }},
    {"application/x-7z-compressed", [](Bytes b) { return starts(b, "7z\xBC\xAF\x27\x1C"); }},
    {"application/gzip", [](Bytes b) { return starts(b, "\x1F\x8B\x08"); }},
    {"application/x-bzip2", bzip2},
    {"application/x-xz", [](Bytes b) { return starts(b, "\xFD" "7zXZ\0"sv); }},
    {"application/zstd", [](Bytes b) { return starts(b, "\x28\xB5\x2F\xFD"); }},
    {"application/x-lz4", [](Bytes b) { return starts(b, "\x04\x22\x4D\x18"); }},
    {"application/x-lzip", [](Bytes b) { return starts(b, "LZIP\x01"); }},
    {"application/x-compress", [](Bytes b) { return starts(b, "\x1F\x9D") || starts(b, "\x1F\xA0"); }},
    {"application/x-tar", [](Bytes b) { return at(b, 257, "ustar"); }},
    {"application/vnd.ms-cab-compressed", [](Bytes b) { return starts(b, "MSCF\0\0\0\0"sv); }},
    {"application/vnd.debian.binary-package", [](Bytes b) { return starts(b, "!<arch>\ndebian-binary"); }},
    {"application/x-unix-archive", [](Bytes b) { return starts(b, "!<arch>\n"); }},
    {"application/x-rpm", [](Bytes b) { return starts(b, "\xED\xAB\xEE\xDB"); }},
    {"application/x-iso9660-image", iso_image},
    // Text.
    {"text/html", looks_like_html},
    {"text/xml", xml},
    {"text/x-shellscript", [](Bytes b) { return starts(b, "#!"); }},
};

}  // namespace

// For "\n<!doctype html>" one blank is skipped, the 14 characters of the first tag agree without
// regard to case, and the next byte is ">", so the answer is true. The header's declaration lets
// kFormats take this function's address before the definition.
bool looks_like_html(std::span<const uint8_t> body) {
  constexpr std::string_view kWhiteSpace = " \t\n\f\r";
  size_t start = 0;
  while (start < body.size() && kWhiteSpace.find(static_cast<char>(body[start])) != std::string_view::npos) ++start;
  // An empty or blank body leaves an empty span, for which the loop skips each tag.
  Bytes rest = body.subspan(start);
  for (std::string_view tag : kHtmlTags) {
    // Using <= guarantees one byte after the tag for the read below, so a body that stops at
    // "<html" is no match.
    if (rest.size() <= tag.size()) continue;
    bool same = std::equal(tag.begin(), tag.end(), rest.begin(), [](char t, uint8_t byte) {
      return static_cast<uint8_t>(t) == (byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
    });
    // "<article>" agrees with "<A" but goes on with "r", so it is not taken for that tag.
    uint8_t next = rest[tag.size()];
    if (same && (next == ' ' || next == '>')) return true;
  }
  return false;
}

// The first matching row wins, so a new row must go before any wider one that accepts the same
// files. An Ogg file with "OpusHead" at 28 becomes audio/opus before the audio/ogg row is reached.
// An empty body matches no row. The returned view points at a literal and outlives `body`.
std::optional<std::string_view> sniff_content_type(std::span<const uint8_t> body) {
  // Unrecognised content passes through every row, and a ZIP archive may be searched by
  // zip_mentions up to five times, which its window keeps bounded.
  for (const Format& format : kFormats) {
    if (format.matches(body)) return format.mime;
  }
  return std::nullopt;
}

}  // namespace veloro
