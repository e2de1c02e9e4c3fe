#!/usr/bin/env python3
# Writes the seeds of the targets whose inputs are made from smaller parts: run from the
# repository root after changing it. MP3 frames are silent MPEG-1 layer III frames (no side
# information, no main data); the texture cache and scene loader seeds put their choice bytes
# before the pictures and scenes of the other targets' seeds.
import pathlib
import struct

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
# file), the VRML
# length in two bytes, the VRML text, the packed scene.
vrml = (root.parent / "scene" / "seeds" / "scene.wrl").read_bytes()
packed = (root.parent / "scene" / "seeds-packed" / "scene").read_bytes()
for flags, label, qln in [(0, "given", packed), (3, "generated", b""), (4, "vrmlOnly", b"")]:
    write("sceneLoaderFuzz", label, bytes([flags]) + struct.pack("<H", len(vrml)) + vrml + qln)
