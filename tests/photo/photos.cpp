/*
 * Embeds a Python script that builds each test photo with Pillow, or with ImageMagick's convert
 * for 16-bit, interlaced and progressive cases, chosen by its command-line argument.
 * WritePhotoScript writes the script as photos.py in the current directory, and MakePhoto then
 * runs it there, so the script must be written first and both calls must share a directory. Most
 * cases also write expect.raw with the channels swapped to blue, green, red, so it can be compared
 * directly with imported pixels. Transparent cases are flattened onto black with rounding, (c * a
 * + 127) // 255, so alpha 128 turns 200 into 100. The jpeg-large and jpeg-cmyk cases write no
 * expect.raw.
 */
#include "photos.h"

#include <fstream>

#include "support/tools.h"

namespace photo_test {

namespace {

// What a viewer shows of each file is taken from Pillow's own decode where
// the file is lossy, and from the pixels given to the tool where it is not.
constexpr const char* kScript = R"(import sys, subprocess
from PIL import Image, ImageOps
W, H = 320, 200
def rgb(x, y):
    return ((x * 4 + y) % 224 + 16, (y * 5 + x // 3) % 224 + 16, (x * y // 7) % 224 + 16)
def source():
    im = Image.new('RGB', (W, H))
    im.putdata([rgb(x, y) for y in range(H) for x in range(W)])
    return im
def expect(im):
    assert im.size == (W, H) and im.mode == 'RGB', (im.size, im.mode)
    r, g, b = im.split()
    open('expect.raw', 'wb').write(Image.merge('RGB', (b, g, r)).tobytes())
def on_black(im):
    out = Image.new('RGB', im.size)
    out.putdata([tuple((c * p[3] + 127) // 255 for c in p[:3]) for p in im.convert('RGBA').getdata()])
    return out
def alpha():
    a = Image.new('L', (W, H))
    a.putdata([(x + 2 * y) % 256 for y in range(H) for x in range(W)])
    return a
def magick(*args):
    src.save('s.ppm')
    subprocess.check_call(['convert', 's.ppm'] + list(args))
case = sys.argv[1]
src = source()
if case == 'png-rgb':
    src.save('x.png'); expect(src)
elif case == 'png-rgb16':
    magick('-depth', '16', 'PNG48:x.png')
    assert open('x.png', 'rb').read()[24] == 16
    expect(src)
elif case == 'png-grey':
    g = src.convert('L'); g.save('x.png'); expect(g.convert('RGB'))
elif case == 'png-grey16':
    g = src.convert('L')
    g16 = Image.new('I;16', (W, H)); g16.putdata([v * 257 for v in g.getdata()]); g16.save('x.png')
    assert open('x.png', 'rb').read()[24] == 16
    expect(g.convert('RGB'))
elif case == 'png-1bit':
    b = src.convert('L').point(lambda v: 255 if v > 120 else 0).convert('1'); b.save('x.png')
    assert open('x.png', 'rb').read()[24] == 1
    expect(b.convert('RGB'))
elif case == 'png-palette':
    p = src.quantize(200); p.save('x.png'); expect(p.convert('RGB'))
elif case == 'png-palette-transparent':
    src.quantize(200).save('x.png', transparency=7)
    expect(on_black(Image.open('x.png')))
elif case == 'png-rgba':
    im = src.copy(); im.putalpha(alpha()); im.save('x.png'); expect(on_black(im))
elif case == 'png-grey-alpha':
    im = src.convert('L'); im.putalpha(alpha()); im.save('x.png'); expect(on_black(im))
elif case == 'png-interlaced':
    magick('-interlace', 'PNG', 'x.png')
    assert Image.open('x.png').info.get('interlace')
    expect(src)
elif case == 'jpeg-baseline':
    src.save('x.jpg', quality=90); expect(Image.open('x.jpg').convert('RGB'))
elif case == 'jpeg-progressive':
    src.save('x.jpg', quality=80, progressive=True)
    assert Image.open('x.jpg').info.get('progressive')
    expect(Image.open('x.jpg').convert('RGB'))
elif case == 'jpeg-progressive-magick':
    magick('-interlace', 'JPEG', '-quality', '85', 'x.jpg')
    assert Image.open('x.jpg').info.get('progressive')
    expect(Image.open('x.jpg').convert('RGB'))
elif case == 'jpeg-grey':
    src.convert('L').save('x.jpg'); assert Image.open('x.jpg').mode == 'L'
    expect(Image.open('x.jpg').convert('RGB'))
elif case.startswith('jpeg-exif-'):
    o = int(case[10:])
    # Stored so that turning it as the tag says shows the source.
    undo = {1: None, 2: Image.FLIP_LEFT_RIGHT, 3: Image.ROTATE_180, 4: Image.FLIP_TOP_BOTTOM,
            5: Image.TRANSPOSE, 6: Image.ROTATE_90, 7: Image.TRANSVERSE, 8: Image.ROTATE_270}[o]
    stored = src if undo is None else src.transpose(undo)
    exif = Image.Exif(); exif[0x0112] = o; exif[0x010F] = 'Zentix test camera'
    stored.save('x.jpg', quality=92, exif=exif.tobytes())
    shown = ImageOps.exif_transpose(Image.open('x.jpg')).convert('RGB')
    expect(shown)
elif case == 'jpeg-large':
    # Smooth shading and fine grain, as in a photo, 2400 by 1600.
    size = (2400, 1600)
    r = Image.radial_gradient('L').resize(size)
    g = Image.linear_gradient('L').rotate(90).resize(size)
    n = Image.effect_noise(size, 40)
    b = Image.blend(Image.linear_gradient('L').resize(size), n, 0.5)
    Image.merge('RGB', (r, g, b)).save('x.jpg', quality=90)
elif case == 'jpeg-cmyk':
    src.convert('CMYK').save('x.jpg'); assert Image.open('x.jpg').mode == 'CMYK'
else:
    sys.exit('unknown case ' + case)
)";

}  // namespace

// The stream truncates any earlier photos.py. It closes when it leaves scope, so the whole script
// is on disk before a later MakePhoto runs it.
void WritePhotoScript() {
    std::ofstream out("photos.py");
    out << kScript;
}

// The case name goes onto the shell line unquoted, so it must be a single word with no shell
// characters, as every case name in the script is.
bool MakePhoto(const std::string& what) {
    // A failing assert, a convert that fails under check_call, or an unknown case (sys.exit with a
    // message) each gives a nonzero exit status, and so false.
    return support::Shell(support::Python() + " photos.py " + what) == 0;
}

}  // namespace photo_test
