// Photos whose headers promise more than a test should let a reader take:
// tiny.png, some 70 bytes saying 14142 by 14142; lace.png, a flat 1-bit
// interlaced PNG that does hold 14000 by 14000 pixels; and, with Pillow,
// prog.jpg, a progressive JPEG of about 2 KB saying 14000 by 14000.
#pragma once
#include <fstream>
#include <string>

#include "support/tools.h"

namespace support {

// Writes them into the current directory; false when the script failed.
inline bool MakeHostilePhotos(bool with_jpeg) {
    std::ofstream("hostile.py") << R"(import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
def png(w, h, interlace, raw):
    head = struct.pack('>IIBBBBB', w, h, 1, 0, 0, 0, interlace)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))
open('tiny.png', 'wb').write(png(14142, 14142, 0, bytes(10)))
size = 0
for xs, ys, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
    cols, rows = (14000 - xs + dx - 1) // dx, (14000 - ys + dy - 1) // dy
    size += rows * (1 + (cols + 7) // 8)
open('lace.png', 'wb').write(png(14000, 14000, 1, bytes(size)))
if sys.argv[1:] == ['jpeg']:
    import io, random
    from PIL import Image
    random.seed(5)
    im = Image.new('RGB', (48, 48))
    im.putdata([(random.randrange(256), random.randrange(256), random.randrange(256)) for _ in range(48 * 48)])
    out = io.BytesIO()
    im.save(out, 'JPEG', quality=60, progressive=True)
    b = bytearray(out.getvalue())
    sof = b.find(b'\xff\xc2')
    struct.pack_into('>HH', b, sof + 5, 14000, 14000)
    open('prog.jpg', 'wb').write(bytes(b))
)";
    return Shell(Python() + " hostile.py" + (with_jpeg ? " jpeg" : "")) == 0;
}

}  // namespace support
