"""Texture fixtures made by outside tools, and the pixels GDAL's own Python binding reads from them.

make DIR           writes the fixtures into DIR
pixels FILE OUT    writes ReadAsArray of FILE, channels interleaved, top row first, native types
rgba FILE OUT      writes Pillow's RGBA conversion of FILE (palette expectations)
dds FILE OUT       writes Pillow's RGBA decode of the DDS file's first level
info FILE          prints driver, width, height, band count and band type as GDAL opens FILE
datauri FILE OUT   writes the bytes of the base64 data URI in FILE
jpegq FILE         prints the first value of the JPEG's first quantisation table (Pillow)
jpga FILE OUT      checks JPGA data (a JPEG Pillow opens, the zlib plane, the trailer), writes the plane,
                   prints the JPEG length and the JPEG's size
jpeginfo FILE      prints which of "jfif", "exif", "adobe" Pillow finds in the JPEG's info
zlevel FILE        prints the FLEVEL bits of the zlib stream of the PNG's first IDAT chunk
"""
import base64
import struct
import subprocess
import sys
import zlib

import numpy
from osgeo import gdal
from PIL import Image

gdal.UseExceptions()


def pattern(height, width, channels, seed):
    return numpy.random.RandomState(seed).randint(0, 256, (height, width, channels), dtype=numpy.uint8)


def write_tiff(path, bands, dtype, nodata=None, units=None, geo=False):
    height, width = bands[0].shape
    ds = gdal.GetDriverByName("GTiff").Create(path, width, height, len(bands), dtype)
    for i, band in enumerate(bands):
        b = ds.GetRasterBand(i + 1)
        b.WriteArray(band)
        if nodata is not None:
            b.SetNoDataValue(nodata)
        if units is not None:
            b.SetUnitType(units[i])
    if geo:
        ds.SetGeoTransform([2600000.0, 0.5, 0.0, 1200000.0, 0.0, -0.5])
        srs = gdal.osr.SpatialReference()
        srs.ImportFromEPSG(2056)
        ds.SetProjection(srs.ExportToWkt())
    ds = None


def make(d):
    rgb = pattern(6, 5, 3, 1)
    Image.fromarray(rgb, "RGB").save(f"{d}/rgb.png")
    Image.fromarray(pattern(16, 8, 3, 2), "RGB").save(f"{d}/rgb.jpg", quality=90)
    Image.fromarray(pattern(8, 16, 1, 3)[:, :, 0], "L").save(f"{d}/grey.jpg", quality=90)
    Image.fromarray(pattern(4, 3, 2, 4), "LA").save(f"{d}/grey-alpha.png")
    # gdal_translate writes a PNG as GDAL's PNG driver does at its default level.
    subprocess.run(["gdal_translate", "-q", "-of", "PNG", f"{d}/rgb.png", f"{d}/gdal-rgb.png"], check=True)
    # gdal_translate makes the JPEG part of the JPGA fixtures from the PNG.
    subprocess.run(["gdal_translate", "-q", "-of", "JPEG", f"{d}/rgb.png", f"{d}/jpga-part.jpg"], check=True)
    subprocess.run(["gdal_translate", "-q", "-of", "JPEG", "-b", "1", f"{d}/rgb.png", f"{d}/jpga-grey-part.jpg"],
                   check=True)
    alpha = pattern(6, 5, 1, 5)[:, :, 0]
    alpha.tofile(f"{d}/alpha.bin")
    for part, name in (("jpga-part.jpg", "rgb.jpga"), ("jpga-grey-part.jpg", "grey.jpga")):
        jpeg = open(f"{d}/{part}", "rb").read()
        with open(f"{d}/{name}", "wb") as out:
            out.write(jpeg + zlib.compress(alpha.tobytes(), 9) + struct.pack("<I", len(jpeg)))
    # Palettes: one translucent entry, all opaque, all grey.
    index = (numpy.arange(12, dtype=numpy.uint8) % 4).reshape(3, 4)
    colours = [255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30]
    for name, palette, transparency in (("pal-translucent.png", colours, bytes([255, 128, 255, 255])),
                                        ("pal-opaque.png", colours, None),
                                        ("pal-grey.png", [0, 0, 0, 60, 60, 60, 120, 120, 120, 250, 250, 250], None)):
        img = Image.fromarray(index, "P")
        img.putpalette(palette)
        if transparency is not None:
            img.save(f"{d}/{name}", transparency=transparency)
        else:
            img.save(f"{d}/{name}")
    ramp = numpy.array([[0, 1, 300, 65535], [7, 40000, 2, 9]], dtype=numpy.uint16)
    write_tiff(f"{d}/u16.tif", [ramp], gdal.GDT_UInt16)
    write_tiff(f"{d}/i16.tif", [numpy.array([[-32768, -1, 0], [5, 32767, 12]], dtype=numpy.int16)], gdal.GDT_Int16)
    write_tiff(f"{d}/u16x3.tif", [ramp, ramp[::-1], 65535 - ramp], gdal.GDT_UInt16)
    floats = numpy.array([[-5.5, 0.0, 2.25], [-9999.0, 100.0, 3.0]], dtype=numpy.float32)
    doubled, shifted = floats * 2, floats + 1
    doubled[1, 0] = shifted[1, 0] = -9999.0
    write_tiff(f"{d}/f32x3.tif", [floats, doubled, shifted], gdal.GDT_Float32, nodata=-9999.0)
    write_tiff(f"{d}/geo.tif", [floats], gdal.GDT_Float32, nodata=-9999.0, units=["m"], geo=True)
    # gdal_create makes an empty 3-band raster.
    subprocess.run(["gdal_create", "-q", "-of", "GTiff", "-outsize", "4", "2", "-bands", "3", "-burn", "7",
                    f"{d}/plain3.tif"], check=True)
    # JPEG sources of the lossless rewrite: 4:2:0 at a height of whole iMCU rows (48) and not (40),
    # and one with an EXIF block but no JFIF header.
    Image.fromarray(pattern(48, 64, 3, 6), "RGB").save(f"{d}/yuv420.jpg", quality=90, subsampling=2)
    Image.fromarray(pattern(40, 64, 3, 7), "RGB").save(f"{d}/yuv420-40.jpg", quality=90, subsampling=2)
    exif = Image.Exif()
    exif[0x010E] = "a test image"
    Image.fromarray(pattern(16, 16, 3, 8), "RGB").save(f"{d}/exif-jfif.jpg", quality=90, exif=exif.tobytes())
    data = open(f"{d}/exif-jfif.jpg", "rb").read()
    assert data[2:4] == b"\xff\xe0"
    app0 = 4 + struct.unpack(">H", data[4:6])[0]
    open(f"{d}/exif.jpg", "wb").write(data[:2] + data[app0:])
    # A PNG header announcing 50000 x 50000 RGBA pixels (10 GB) and no pixel data.
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(f"{d}/huge.png", "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 50000, 50000, 8, 6, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(b"\0" * 16)) + chunk(b"IEND", b""))
    # A virtual raster that names a local file, saved under a PNG name.
    with open(f"{d}/evil.png", "w") as out:
        out.write(f'<VRTDataset rasterXSize="5" rasterYSize="6"><VRTRasterBand dataType="Byte" band="1">'
                  f'<SimpleSource><SourceFilename relativeToVRT="0">{d}/rgb.png</SourceFilename>'
                  f'<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>')


def pixels(path, out):
    array = gdal.Open(path).ReadAsArray()
    if array.ndim == 3:
        array = numpy.moveaxis(array, 0, -1)
    numpy.ascontiguousarray(array).tofile(out)


def rgba(path, out):
    numpy.asarray(Image.open(path).convert("RGBA")).tofile(out)


def info(path):
    ds = gdal.Open(path)
    band = ds.GetRasterBand(1)
    print(ds.GetDriver().ShortName, ds.RasterXSize, ds.RasterYSize, ds.RasterCount,
          gdal.GetDataTypeName(band.DataType))


def dds(path, out):
    image = Image.open(path)
    assert image.format == "DDS", image.format
    open(out, "wb").write(image.convert("RGBA").tobytes())


def datauri(path, out):
    text = open(path, "rb").read().decode("ascii")
    head, data = text.split(",", 1)
    assert head.endswith(";base64"), head
    open(out, "wb").write(base64.b64decode(data))


def jpegq(path):
    print(Image.open(path).quantization[0][0])


def jpeginfo(path):
    info = Image.open(path).info
    print(" ".join(key for key in ("jfif", "exif", "adobe") if key in info))


def jpga(path, out):
    import io
    data = open(path, "rb").read()
    n = struct.unpack("<I", data[-4:])[0]
    image = Image.open(io.BytesIO(data[:n]))
    image.load()
    open(out, "wb").write(zlib.decompress(data[n:-4]))
    print(n, image.size[0], image.size[1], image.mode)


def zlevel(path):
    data = open(path, "rb").read()
    at = data.index(b"IDAT")
    print(data[at + 5] >> 6)


def print_jpga():
    jpga(sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    {"make": lambda: make(sys.argv[2]), "pixels": lambda: pixels(sys.argv[2], sys.argv[3]),
     "rgba": lambda: rgba(sys.argv[2], sys.argv[3]),
     "dds": lambda: dds(sys.argv[2], sys.argv[3]), "info": lambda: info(sys.argv[2]),
     "datauri": lambda: datauri(sys.argv[2], sys.argv[3]), "jpegq": lambda: jpegq(sys.argv[2]),
     "jpeginfo": lambda: jpeginfo(sys.argv[2]),
     "zlevel": lambda: zlevel(sys.argv[2]), "jpga": lambda: print_jpga()}[sys.argv[1]]()
