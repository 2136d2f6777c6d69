#!/usr/bin/env python3
"""The demo's parts that a shell can't do well (scripts/run.sh --demo).

  demo.py track FOLDER   writes FOLDER/track.wav (a tone with a title and an
                         artist) and FOLDER/cover.png beside it, for mpv
  demo.py shots FOLDER   on $DISPLAY, where Orvane runs: each of the app's
                         main jobs in turn, and a picture of the screen once
                         what it showed has settled, as FOLDER/<job>.png

A picture is the root window read with xwd (x11-apps), turned into a PNG
here. Each job waits for the screen to be the bare desktop again, does its
thing, and waits for the screen to change and then to hold still.
"""
import math
import os
import struct
import subprocess
import sys
import time
import wave
import zlib
from pathlib import Path

ORVANE = Path(__file__).resolve().parent.parent / "build" / "Orvane" / "orvane"

# The jobs, in order: the picture's name, what it shows, and what starts it.
JOBS = [
    ("volume", "the volume HUD", ["xdotool", "key", "XF86AudioRaiseVolume"]),
    ("brightness", "the brightness HUD", ["xdotool", "key", "XF86MonBrightnessUp"]),
    ("keyboard-backlight", "the keyboard-backlight HUD", ["xdotool", "key", "XF86KbdBrightnessUp"]),
    ("now-playing", "what mpv plays", [str(ORVANE), "--intent", "show-now-playing=6s"]),
    ("settings", "the settings window", [str(ORVANE), "--settings"]),
]


def png(width, height, rgb):
    """An 8-bit RGB PNG of rows of width * 3 bytes."""
    stride = width * 3
    raw = b"".join(b"\x00" + rgb[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")


class Screen:
    """The root window's pixels: width, height and RGB bytes."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def __eq__(self, other):
        return isinstance(other, Screen) and self.rgb == other.rgb

    @staticmethod
    def grab():
        dump = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True, timeout=30).stdout
        return Screen.from_xwd(dump)

    @staticmethod
    def from_xwd(dump):
        """The picture of an X window dump in 32-bit TrueColor (Xvfb's depth 24)."""
        fields = struct.unpack(">25I", dump[:100])
        header_size, version, image_format = fields[0], fields[1], fields[2]
        width, height, byte_order, bits_per_pixel, bytes_per_line = fields[4], fields[5], fields[7], fields[11], fields[12]
        masks, colours = fields[14:17], fields[19]
        if version != 7 or image_format != 2 or bits_per_pixel != 32:
            raise ValueError(f"an X window dump this script can't read (version {version}, format {image_format}, "
                             f"{bits_per_pixel} bits a pixel)")
        start = header_size + colours * 12
        pixels = dump[start:start + bytes_per_line * height]
        if len(pixels) < bytes_per_line * height or bytes_per_line < width * 4:
            raise ValueError("a cut-short X window dump")
        if bytes_per_line != width * 4:
            pixels = b"".join(pixels[y * bytes_per_line:y * bytes_per_line + width * 4] for y in range(height))
        rgb = bytearray(width * height * 3)
        for channel, mask in enumerate(masks):
            if mask == 0 or mask.bit_length() % 8 != 0 or mask >> (mask.bit_length() - 8) != 0xFF:
                raise ValueError(f"an X window dump with colour mask {mask:#x}")
            index = (mask.bit_length() - 8) // 8
            rgb[channel::3] = pixels[(index if byte_order == 0 else 3 - index)::4]
        return Screen(width, height, bytes(rgb))

    def save(self, path):
        Path(path).write_bytes(png(self.width, self.height, self.rgb))


def wait_for(what, condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.1)
    raise TimeoutError(f"demo: {what} within {seconds} s")


def still_picture(what, seconds, unlike=None):
    """The screen once two pictures in a row are alike (and unlike the one given)."""
    last = [None]

    def still():
        now = Screen.grab()
        found = now == last[0] and now != unlike
        last[0] = now
        return now if found else None

    return wait_for(what, still, seconds)


def shots(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    # The pointer at the left edge: resting on a HUD or the notch would keep it up.
    subprocess.run(["xdotool", "mousemove", "5", "540"], check=True)
    bare = still_picture("the desktop did not hold still", 30)
    for name, shows, command in JOBS:
        wait_for(f"the desktop did not come back before {name}", lambda: Screen.grab() == bare, 30)
        subprocess.run(command, check=True, timeout=30)
        picture = still_picture(f"{' '.join(command[-2:])} showed nothing still (expected {shows})", 20, unlike=bare)
        picture.save(folder / f"{name}.png")
        print(f"demo: {name}.png: {shows}", flush=True)


def track(folder):
    """A 30-second tone with a title and an artist (RIFF INFO), and a cover beside it."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    rate = 22050
    frames = b"".join(
        struct.pack("<h", int(6000 * math.sin(i * 2 * math.pi * 330 / rate) * (0.6 + 0.4 * math.sin(i * math.pi / rate))))
        for i in range(rate * 30))
    with wave.open(str(folder / "track.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)

    def text(kind, value):
        data = value.encode() + b"\x00"
        return kind + struct.pack("<I", len(data)) + data + (b"\x00" if len(data) % 2 else b"")

    info = b"INFO" + text(b"INAM", "Private Desktop") + text(b"IART", "The Orvane Demo")
    with open(folder / "track.wav", "r+b") as f:
        f.seek(0, os.SEEK_END)
        f.write(b"LIST" + struct.pack("<I", len(info)) + info)
        size = f.tell() - 8
        f.seek(4)
        f.write(struct.pack("<I", size))
    # Two colours across the diagonal, as a cover.
    side = 256
    cover = bytearray()
    for y in range(side):
        for x in range(side):
            cover += bytes((220, 60, 90)) if x + y < side else bytes((40, 90, 200))
    (folder / "cover.png").write_bytes(png(side, side, bytes(cover)))


def main(argv):
    if len(argv) != 3 or argv[1] not in ("track", "shots"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        (track if argv[1] == "track" else shots)(argv[2])
    except (TimeoutError, ValueError, OSError, subprocess.SubprocessError) as e:
        print(e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
