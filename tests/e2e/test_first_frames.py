"""What the control window shows from the moment it maps: its page's own dark background, never
the window's default light grey nor a black band while the page is still on its way."""

from __future__ import annotations

import ctypes
import time

from PIL import Image, ImageChops

from harness import SCREEN, Desktop, wait_until

PAGE_BACKGROUND = (13, 12, 10)
# Inside the centred 500 x 780 control window wherever the window manager frames it.
REGION = (SCREEN[0] // 2 - 220, 60, 440, SCREEN[1] - 120)
# The page's own light texts cover about 1 % of it.
MOST_LIGHT = 0.05
MOST_BLACK = 0.02


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixels.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class ScreenGrabber:
    """Takes a rectangle of the screen in a few milliseconds, far more often than a screenshot
    tool, so that a state the screen holds for a tenth of a second is seen."""

    Z_PIXMAP = 2
    ALL_PLANES = ctypes.c_ulong(-1).value

    def __init__(self, display_name: str):
        self.xlib = ctypes.CDLL("libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XGetImage.restype = ctypes.POINTER(_XImage)
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.xlib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.xlib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open {display_name}")
        self.root = self.xlib.XDefaultRootWindow(self.display)

    def grab(self, x: int, y: int, width: int, height: int) -> Image.Image:
        image = self.xlib.XGetImage(self.display, self.root, x, y, width, height, self.ALL_PLANES, self.Z_PIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        try:
            contents = image.contents
            raw = ctypes.string_at(contents.data, contents.bytes_per_line * height)
            return Image.frombuffer("RGB", (width, height), raw, "raw", "BGRX", contents.bytes_per_line, 1)
        finally:
            self.xlib.XDestroyImage(image)

    def close(self):
        self.xlib.XCloseDisplay(self.display)


def shares(image: Image.Image) -> tuple[float, float, float]:
    """Shares of light, black and page-background pixels."""
    pixels = image.width * image.height
    lowest = min_channel(image).histogram()
    highest = max_channel(image).histogram()
    light = sum(lowest[200:]) / pixels
    black = sum(highest[:5]) / pixels
    background = image.getcolors(pixels) or []
    page = sum(count for count, colour in background if colour == PAGE_BACKGROUND) / pixels
    return light, black, page


def min_channel(image: Image.Image) -> Image.Image:
    red, green, blue = image.split()
    return ImageChops.darker(ImageChops.darker(red, green), blue)


def max_channel(image: Image.Image) -> Image.Image:
    red, green, blue = image.split()
    return ImageChops.lighter(ImageChops.lighter(red, green), blue)


def test_the_control_window_is_dark_from_its_first_frame():
    with Desktop() as desktop:
        grabber = ScreenGrabber(desktop.env["DISPLAY"])
        try:
            before = shares(grabber.grab(*REGION))
            assert before[2] < 0.5, "the bare desktop must not look like the page"
            app = desktop.start_app(wait=False)
            frames = []
            deadline = time.monotonic() + 60
            # Until the page has painted and held still for a while.
            while time.monotonic() < deadline:
                frame = shares(grabber.grab(*REGION))
                frames.append((time.monotonic(), frame))
                if frame[2] > 0.8 and len([f for f in frames if f[1][2] > 0.8]) > 50:
                    break
            else:
                raise AssertionError(f"the page never painted: last frame {frames[-1]}")
            assert app.process.poll() is None
            started = frames[0][0]
            light = [(round(t - started, 3), f) for t, f in frames if f[0] > MOST_LIGHT]
            black = [(round(t - started, 3), f) for t, f in frames if f[1] > MOST_BLACK]
            assert not light, f"{len(light)} of {len(frames)} frames mostly light (time, shares): {light[:5]}"
            assert not black, f"{len(black)} of {len(frames)} frames with a black band: {black[:5]}"
            wait_until(lambda: "[velumetra] app started OK" in app.stdout(), 30, what="the start-up line")
        finally:
            grabber.close()
