#!/usr/bin/env python3
"""The demo's parts that a shell can't do well (scripts/run.sh --demo).

  demo.py track FOLDER   writes FOLDER/track.wav (a tone with a title and an
                         artist) and FOLDER/cover.png beside it, for mpv
  demo.py shots FOLDER   on $DISPLAY, where Orvane runs: each of the app's
                         main jobs in turn, and a picture of the screen once
                         what it showed has settled, as FOLDER/<job>.png

A picture is the root window's pixels read through Xlib, written as a PNG
here. Each job waits for the screen to be the bare desktop again, does its
thing, and waits for the screen to change and then to hold still.
"""
import ctypes
import ctypes.util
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

# The jobs, in order: the picture's name, what it shows, what starts it, and
# how it holds still: "hover", a HUD at the bottom centre (the default
# theme's place) that the pointer resting on it keeps up until its picture is
# taken; "moving", a view whose progress bar moves a few pixels at a time;
# "still", a window.
JOBS = [
    ("volume", "the volume HUD", ["xdotool", "key", "XF86AudioRaiseVolume"], "hover"),
    ("brightness", "the brightness HUD", ["xdotool", "key", "XF86MonBrightnessUp"], "hover"),
    ("keyboard-backlight", "the keyboard-backlight HUD", ["xdotool", "key", "XF86KbdBrightnessUp"], "hover"),
    ("now-playing", "what mpv plays", [str(ORVANE), "--intent", "show-now-playing=8s"], "moving"),
    ("settings", "the settings window", [str(ORVANE), "--settings"], "still"),
]


def png(width, height, rgb):
    """An 8-bit RGB PNG of rows of width * 3 bytes."""
    stride = width * 3
    raw = b"".join(b"\x00" + rgb[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class Display:
    """A connection to $DISPLAY through Xlib, for reading the root window's pixels."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XDefaultScreen", "XDisplayWidth", "XDisplayHeight"):
            getattr(self.x11, name).restype = ctypes.c_int
        self.x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
        self.x11.XDisplayWidth.argtypes = self.x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XRootWindow.restype = ctypes.c_ulong
        self.x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise OSError(f"demo: cannot open the X display {os.environ.get('DISPLAY', '(none)')}")
        screen = self.x11.XDefaultScreen(self.display)
        self.root = self.x11.XRootWindow(self.display, screen)
        self.size = self.x11.XDisplayWidth(self.display, screen), self.x11.XDisplayHeight(self.display, screen)

    def root_image(self):
        """The root window as RGB bytes (ZPixmap, all planes), 24 or 32 bits a pixel."""
        width, height = self.size
        image = self.x11.XGetImage(self.display, self.root, 0, 0, width, height, ctypes.c_ulong(-1).value, 2)
        if not image:
            raise OSError("demo: the X server gave no picture of the screen")
        try:
            i = image.contents
            if i.bits_per_pixel not in (24, 32) or i.bytes_per_line < width * i.bits_per_pixel // 8:
                raise ValueError(f"demo: a screen of {i.bits_per_pixel} bits a pixel")
            pixels = ctypes.string_at(i.data, i.bytes_per_line * height)
            return to_rgb(pixels, width, height, i.bytes_per_line, i.bits_per_pixel // 8, i.byte_order,
                          (i.red_mask, i.green_mask, i.blue_mask))
        finally:
            self.x11.XDestroyImage(image)


def to_rgb(pixels, width, height, bytes_per_line, size, byte_order, masks):
    """RGB bytes from rows of pixels of size bytes with 8-bit colour masks."""
    if bytes_per_line != width * size:
        pixels = b"".join(pixels[y * bytes_per_line:y * bytes_per_line + width * size] for y in range(height))
    rgb = bytearray(width * height * 3)
    for channel, mask in enumerate(masks):
        if mask == 0 or mask.bit_length() % 8 != 0 or mask >> (mask.bit_length() - 8) != 0xFF:
            raise ValueError(f"demo: a screen with colour mask {mask:#x}")
        index = (mask.bit_length() - 8) // 8
        rgb[channel::3] = pixels[(index if byte_order == 0 else size - 1 - index)::size]
    return bytes(rgb)


class Screen:
    """The root window's pixels: width, height and RGB bytes."""
    display = None

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def __eq__(self, other):
        return isinstance(other, Screen) and self.rgb == other.rgb

    def differing_pixels(self, other):
        stride = self.width * 3
        count = 0
        for y in range(self.height):
            row, other_row = self.rgb[y * stride:(y + 1) * stride], other.rgb[y * stride:(y + 1) * stride]
            if row != other_row:
                count += sum(row[x:x + 3] != other_row[x:x + 3] for x in range(0, stride, 3))
        return count

    @staticmethod
    def grab():
        if Screen.display is None:
            Screen.display = Display()
        return Screen(*Screen.display.size, Screen.display.root_image())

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


def still_picture(what, seconds, unlike=None, frames=2, tolerance=0):
    """The screen once the last frames pictures in a row differ in at most
    tolerance pixels one from the next (and the last is unlike the one given)."""
    recent = []

    def still():
        now = Screen.grab()
        if now == unlike:
            recent.clear()
            return None
        recent.append(now)
        del recent[:-frames]
        steady = len(recent) == frames and all(
            a == b or (tolerance and a.differing_pixels(b) <= tolerance) for a, b in zip(recent, recent[1:]))
        return now if steady else None

    return wait_for(what, still, seconds)


def move_pointer(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True, timeout=30)


def shots(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    # Out of the way at the left edge: resting on a HUD or the notch keeps it up.
    aside = (5, 540)
    move_pointer(*aside)
    # The bare desktop: the same for longer than anything the app shows by itself.
    since = [time.monotonic(), None]

    def bare_for_a_while():
        now = Screen.grab()
        if now != since[1]:
            since[:] = [time.monotonic(), now]
        return now if time.monotonic() - since[0] > 4 else None

    bare = wait_for("the desktop did not hold still", bare_for_a_while, 60)
    width, height = bare.width, bare.height
    for name, shows, command, holds in JOBS:
        wait_for(f"the desktop did not come back before {name}", lambda: Screen.grab() == bare, 30)
        # Once more if nothing shows: a key pressed while the app takes the
        # keys anew, or a player not yet known, shows nothing.
        for attempt in range(3):
            subprocess.run(command, check=True, timeout=30)
            if holds == "hover":
                move_pointer(width // 2, height - 30)
            try:
                if holds == "moving":
                    picture = still_picture("", 10, unlike=bare, frames=3, tolerance=400)
                else:
                    picture = still_picture("", 10, unlike=bare)
                break
            except TimeoutError:
                if attempt == 2:
                    raise TimeoutError(f"demo: {' '.join(command[-2:])} showed nothing still (expected {shows})")
            finally:
                move_pointer(*aside)
        picture.save(folder / f"{name}.png")
        print(f"demo: {name}.png: {shows}", flush=True)


def track(folder):
    """A ten-minute tone with a title and an artist (RIFF INFO), and a cover beside it."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    # A whole number of the tone's periods a second, so the seconds join up.
    rate = 11025
    second = b"".join(
        struct.pack("<h", int(6000 * math.sin(i * 2 * math.pi * 330 / rate))) for i in range(rate))
    with wave.open(str(folder / "track.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(second * 600)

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
