#!/usr/bin/env python3
# Writes the seeds of the targets whose inputs are made from smaller parts or are records laid
# out field by field: run it after changing it (from any folder). MP3 frames are silent MPEG-1
# layer III frames (no side information, no main data); the texture cache and scene loader
# seeds put their choice bytes before the pictures and scenes of the other targets' seeds.
import pathlib
import struct
import zlib

root = pathlib.Path(__file__).resolve().parent


def write(target, name, data):
    folder = root / target
    folder.mkdir(exist_ok=True)
    (folder / name).write_bytes(data)


# 128 kbit/s, 44100 Hz, stereo, no CRC: 417 bytes without the padding bit.
header = bytes([0xFF, 0xFB, 0x90, 0x00])
frameBytes = 144 * 128000 // 44100


def frame(body=b""):
    return header + body + bytes(frameBytes - len(header) - len(body))


write("mp3StreamFuzz", "silent.mp3", b"".join(frame() for _ in range(6)))
# An Info tag (after the 32 bytes of stereo side information) that counts 2 frames of the 6.
info = bytes(32) + b"Info" + struct.pack(">II", 1, 2)
write("mp3StreamFuzz", "shortTag.mp3", frame(info) + b"".join(frame() for _ in range(6)))

# Choice byte: kind = byte % 3; the bits from 2 up pick the name form or the cube faces.
for choice, label in [(0x00, "plain"), (0x04, "alpha"), (0x0C, "mipmapAlpha"), (0x01, "sphereMap"),
                      (0xFE, "cube"), (0x56, "cubeThreeFaces")]:
    for picture in sorted((root / "jpegFuzz").glob("*.jpg"))[:2]:
        write("textureCacheFuzz", f"{label}-{picture.name}", bytes([choice]) + picture.read_bytes())

# Flags (1: write the packed file from the import first, 2: with shadow data, 4: no packed
# file), the VRML length in two bytes, the VRML text, then the packed scene file as it lies on
# disk: the scene's bytes as one zlib stream.
vrml = (root.parent / "scene" / "seeds" / "scene.wrl").read_bytes()
packed = zlib.compress((root.parent / "scene" / "seeds-packed" / "scene").read_bytes(), 9)
for flags, label, qln in [(0, "given", packed), (3, "generated", b""), (4, "vrmlOnly", b"")]:
    write("sceneLoaderFuzz", label, bytes([flags]) + struct.pack("<H", len(vrml)) + vrml + qln)

# Font table: picture width and height less one (64 x 64), cell width and height (8 x 8), the
# proportional flag, then one code per cell: 64 cells, the printable codes from the space up.
# The target colours the picture from the table bytes.
table = bytes(range(32, 96))
for proportional, label in [(1, "proportional"), (0, "fixed")]:
    write("fontTableFuzz", label, bytes([63, 63, 8, 8, proportional]) + table)

# A MIDI recording's content: the event count, then type (1 controller, 2 note), number, value
# and time per event, in ascending time. A key pressed and released, controllers moved before,
# between and after the replay's clock readings.
events = [(1, 7, 100.0, 0.1), (2, 60, 100.0, 0.2), (1, 1, 64.0, 0.4), (2, 64, 90.0, 0.45),
          (2, 60, 0.0, 0.6), (1, 7, 0.0, 9.0), (2, 64, 0.0, 20.0), (1, 10, 127.0, 2e6)]
write("midiRecordingFuzz", "performance.dmo",
      struct.pack("<i", len(events)) + b"".join(struct.pack("<iiff", *e) for e in events))


# A mesh record: a tetrahedron with normals, colours, one texture channel, a textured
# material, skin weights for one bone and its bind data. The winged-edge words are the "no
# neighbour" word and are to be computed, as a converted scene stores them.
def text(value):
    data = value.encode()
    return struct.pack("<i", len(data)) + data + b"\0"


def floats(*values):
    return struct.pack(f"<{len(values)}f", *values)


def ints(*values):
    return struct.pack(f"<{len(values)}i", *values)


identity = floats(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)
points = [(0, 0, 0), (10, 0, 0), (0, 10, 0), (0, 0, 10)]
triangles = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]
noNeighbor = 0xFFFF
skin = ints(1) + floats(1.0) + ints(0) + ints(0)
material = (text("Hull") + floats(0.8, 0.7, 0.6, 1) + floats(0.2, 0.2, 0.2, 1) + floats(1, 1, 1, 1) +
            floats(0, 0, 0, 1) + floats(16) + bytes([1, 0, 1]) + ints(5, 6, 1) + ints(1) + text("pic.jpg"))
record = b"".join([
    text("Hull"), ints(0),
    ints(len(points)) + b"".join(floats(*p) for p in points),
    ints(len(points)) + b"".join(floats(*p) for p in points),
    ints(2) + floats(1, 0, 0, 1) + floats(0, 0, 1, 0.5),
    ints(len(triangles)) + b"".join(ints(*t, *t, 0, 1, i % 2, 0, noNeighbor, noNeighbor, noNeighbor)
                                    for i, t in enumerate(triangles)),
    ints(1) + ints(len(triangles)) + b"".join(ints(*t) for t in triangles),
    ints(1) + ints(len(points)) + b"".join(floats(p[0] / 10, p[1] / 10, 0, 1) for p in points) + ints(2),
    ints(1) + material,
    ints(0),
    floats(2.5, 2.5, 2.5) + floats(8.7) + floats(0, 0, 0) + floats(10, 10, 10),
    bytes([1, 0]),
    ints(len(points)) + skin * len(points),
    ints(len(points)) + b"".join(floats(*p) for p in points),
    ints(1) + identity,
    identity,
])
write("meshRecordFuzz", "tetrahedron", record)
