#!/usr/bin/env bash
# Writes the seed corpus of the image readers' and the OCR control's fuzz
# targets into corpus/image_reader and corpus/ocrctl_inputs, with ImageMagick
# and libtiff's tools. Run again after changing it; the files are kept in the
# repository.
#
# image_reader: BMP of every depth and RLE (rows of an odd width too), OS/2
# BMP, GIF, PNG, JPEG, TIFF (LZW, G4, G3, JPEG), PNM, and what transparency,
# pages and colour spaces bring: PNG with alpha or a transparency chunk,
# 32-bit BMP with alpha and with an unused fourth byte,
# multi-frame GIF with a transparent index, TIFF with alpha and of 16-bit
# grey, CMYK, progressive, Exif and cut JPEG; RLE8 runs past the row's end,
# GIF codes of 12 bits from the start, grey TIFF with alpha and of signed
# samples; PCX, TARGA, Photoshop, Sun Raster and CALS (read through Magick++).
# ocrctl_inputs: the first byte picks the input (0 compound pattern file,
# 1 flat pattern file, 2 DIB), the rest is the input itself.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)

seeds="$HERE/corpus/image_reader"
rm -rf "$seeds"
mkdir -p "$seeds"
cd "$seeds"
seed() {
  local file=$1
  shift
  convert "$@" "$file"
}
pic=(-size 40x30 gradient:'#3060c0-#f0e080' -fill black -draw 'rectangle 5,5 20,12' -alpha off -depth 8)
clear=(-size 40x30 xc:red -fill black -draw 'rectangle 5,5 20,12' -transparent red -fill 'rgba(0,0,255,0.5)'
       -draw 'rectangle 25,20 35,25')
seed BMP3:c24.bmp "${pic[@]}" -type truecolor
seed BMP3:p8.bmp "${pic[@]}" -colors 200 -type palette -compress None
seed BMP3:rle8.bmp "${pic[@]}" -colors 200 -type palette -compress RLE
seed BMP3:rle4.bmp "${pic[@]}" -colors 12 -type palette -compress RLE
# rows of 37 pixels: ImageMagick's runs go on over the padding to 40
seed BMP3:rle8-odd.bmp "${pic[@]}" -crop 37x30+0+0 +repage -colors 200 -type palette -compress RLE
# an uncompressed 32-bit bitmap whose unused fourth bytes are not 0
python3 -c '
import struct
w, h = 16, 12
pixels = b"".join(bytes((x * 16, y * 20, 128, 1 + (x * 7 + y) % 60)) for y in range(h) for x in range(w))
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(pixels), 3780, 3780, 0, 0)
open("rgb32-fourth-byte.bmp", "wb").write(b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) + info + pixels)'
seed BMP3:b1.bmp "${pic[@]}" -type bilevel
seed BMP2:os2.bmp "${pic[@]}" -type palette
seed BMP:a32.bmp "${clear[@]}" -define bmp:format=bmp4
seed GIF:a.gif "${pic[@]}"
seed GIF:frames.gif \( "${clear[@]}" \) \( "${pic[@]}" -colors 4 \)
seed PNG24:a.png "${pic[@]}"
seed PNG32:rgba.png "${clear[@]}"
seed PNG8:trns8.png "${clear[@]}"
seed PNG:greytrns.png -size 40x30 xc:gray50 -fill black -draw 'rectangle 5,5 20,12' -transparent gray50 -define png:color-type=0
seed JPG:a.jpg "${pic[@]}" -sampling-factor 2x2
seed JPG:cmyk.jpg "${pic[@]}" -colorspace CMYK
seed JPG:progressive.jpg "${pic[@]}" -interlace JPEG
# cut at two thirds: libjpeg warns of the premature end and fills the rest
head -c $(( $(stat -c %s a.jpg) * 2 / 3 )) a.jpg >cut.jpg
# a JPEG whose resolution only Exif states (300 dpi), its JFIF segment left out
python3 -c '
import struct, sys
jpeg = open("a.jpg", "rb").read()
rest = jpeg[4 + struct.unpack(">H", jpeg[4:6])[0]:] if jpeg[2:4] == b"\xff\xe0" else jpeg[2:]
ifd = struct.pack("<H", 3) + struct.pack("<HHII", 282, 5, 1, 50) + struct.pack("<HHII", 283, 5, 1, 58) \
    + struct.pack("<HHIHH", 296, 3, 1, 2, 0) + struct.pack("<I", 0) + struct.pack("<IIII", 300, 1, 300, 1)
body = b"Exif\0\0" + b"II*\0" + struct.pack("<I", 8) + ifd
open("exif.jpg", "wb").write(b"\xff\xd8\xff\xe1" + struct.pack(">H", len(body) + 2) + body + rest)
# a comment, then an Exif block whose Orientation (6) is a signed LONG
comment = b"\xff\xfe" + struct.pack(">H", 8) + b"camera"
ifd = struct.pack("<H", 1) + struct.pack("<HHII", 274, 9, 1, 6) + struct.pack("<I", 0)
body = b"Exif\0\0" + b"II*\0" + struct.pack("<I", 8) + ifd
open("exif-orientation-slong.jpg", "wb").write(b"\xff\xd8" + comment + b"\xff\xe1" + struct.pack(">H", len(body) + 2)
                                               + body + rest)'
seed TIFF:lzw.tif "${pic[@]}" -compress LZW
seed TIFF:alpha.tif "${clear[@]}" -compress LZW
seed TIFF:grey16.tif "${pic[@]}" -colorspace Gray -depth 16
seed TIFF:g4.tif "${pic[@]}" -type bilevel -compress Group4
tiffcp -c g3:2d g4.tif g3.tif
seed TIFF:rgb.tif "${pic[@]}" -compress None
tiffcp -c jpeg -r 16 rgb.tif jpeg.tif
# Shapes that other readers take: an RLE8 bitmap whose runs pass the row's
# end, a GIF whose LZW codes start at 12 bits (minimum code size 11), a grey
# TIFF with an unassociated alpha sample and one of signed samples.
python3 <<'PY'
import struct
w, h = 13, 6
rle = b""
for y in range(h):
    rle += bytes((w, y)) + bytes((5, 7)) + b"\0\x03" + bytes((1, 2, 3)) + b"\0" + b"\0\0"
rle += b"\0\x01"
palette = b"".join(bytes((i * 30, 255 - i * 30, i * 9, 0)) for i in range(8))
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, len(rle), 3780, 3780, 8, 0)
offset = 14 + 40 + len(palette)
open("rle8-row-overflow.bmp", "wb").write(b"BM" + struct.pack("<IHHI", offset + len(rle), 0, 0, offset) + info
                                          + palette + rle)
w, h, size = 12, 8, 11
codes = [1 << size] + [(x * 3 + y) % 200 for y in range(h) for x in range(w)] + [(1 << size) + 1]
bits = acc = 0
data = bytearray()
for code in codes:
    acc |= code << bits
    bits += size + 1
    while bits >= 8:
        data.append(acc & 0xFF)
        acc >>= 8
        bits -= 8
if bits:
    data.append(acc & 0xFF)
table = b"".join(bytes((i, 255 - i, i // 2)) for i in range(256))
blocks = b"".join(bytes((len(data[i:i + 255]),)) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\0"
open("wide-codes.gif", "wb").write(b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0) + table + b","
                                   + struct.pack("<HHHHB", 0, 0, w, h, 0) + bytes((size,)) + blocks + b";")
def tiff(name, samples, extra, sample_format, pixels):
    w, h = 8, 4
    entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 8 if samples == 1 else 0x00080008), (259, 3, 1, 1),
               (262, 3, 1, 1), (273, 4, 1, 8), (277, 3, 1, samples), (278, 3, 1, h),
               (279, 4, 1, len(pixels))]
    if extra:
        entries.append((338, 3, 1, extra))
    entries.append((339, 3, 1 if samples == 1 else samples,
                    sample_format if samples == 1 else sample_format | sample_format << 16))
    ifd = struct.pack("<H", len(entries)) + b"".join(struct.pack("<HHII", *e) for e in entries) + struct.pack("<I", 0)
    open(name, "wb").write(b"II*\0" + struct.pack("<I", 8 + len(pixels)) + pixels + ifd)
tiff("grey-alpha.tif", 2, 2, 1, bytes(v for i in range(32) for v in (i * 8, 255 - i * 6)))
tiff("signed.tif", 1, 0, 2, bytes((i * 8 - 128) & 0xFF for i in range(32)))
PY
seed PGM:a.pgm "${pic[@]}"
seed PCX:a.pcx "${pic[@]}"
seed TGA:a.tga "${pic[@]}" -compress RLE
seed TGA:grey.tga "${pic[@]}" -colorspace Gray
seed PSD:a.psd "${pic[@]}"
seed SUN:a.ras "${pic[@]}"
seed CALS:a.cal "${pic[@]}" -monochrome

seeds="$HERE/corpus/ocrctl_inputs"
rm -rf "$seeds"
mkdir -p "$seeds"
prefix() { { printf "\\x$(printf %02x "$1")"; cat "$2"; } >"$3"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 40x20 xc:white -fill black -draw "rectangle 5,5 30,15" "$tmp/p.png"
convert "$tmp/p.png" -monochrome BMP3:"$tmp/p1.bmp"
convert "$tmp/p.png" -type Grayscale BMP3:"$tmp/p8.bmp"
convert "$tmp/p.png" -type TrueColor BMP3:"$tmp/p24.bmp"
for b in p1 p8 p24; do prefix 2 "$tmp/$b.bmp" "$seeds/dib-$b"; done
# A flat pattern file: its header, then records the reader takes as they come.
{ printf 'usrPattenV30\0\0\0\0\0\0\0\0\1\0'; head -c 728 /dev/urandom; } >"$tmp/flat"
prefix 1 "$tmp/flat" "$seeds/flat"
# The smallest compound file: header, one FAT sector, one directory sector.
python3 - "$tmp/c.upt" <<'PY'
import struct, sys
sector = 512
header = bytearray(sector)
header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
struct.pack_into("<HHHH", header, 24, 0x3E, 3, 0xFFFE, 9)
struct.pack_into("<H", header, 32, 6)
struct.pack_into("<I", header, 44, 1)      # FAT sectors
struct.pack_into("<I", header, 48, 1)      # first directory sector
struct.pack_into("<I", header, 56, 4096)
struct.pack_into("<I", header, 60, 0xFFFFFFFE)
struct.pack_into("<I", header, 68, 0xFFFFFFFE)
struct.pack_into("<I", header, 76, 0)      # FAT at sector 0
for i in range(1, 109): struct.pack_into("<I", header, 76 + 4 * i, 0xFFFFFFFF)
fat = bytearray(b"\xff" * sector)
struct.pack_into("<II", fat, 0, 0xFFFFFFFD, 0xFFFFFFFE)
d = bytearray(sector)
name = "Root Entry".encode("utf-16-le") + b"\0\0"
d[0:len(name)] = name
struct.pack_into("<HBB", d, 64, len(name), 5, 1)
struct.pack_into("<III", d, 68, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
struct.pack_into("<I", d, 116, 0xFFFFFFFE)
open(sys.argv[1], "wb").write(header + fat + d)
PY
prefix 0 "$tmp/c.upt" "$seeds/compound"
