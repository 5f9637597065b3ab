"""XFCE as a test desktop: its window manager xfwm4 with its compositor, and its panel with one
32-pixel panel along the top of the screen (a separator and the notification area, whose
StatusNotifierItem host is the tray), configured by a file in the test's home and read by xfconfd
on the test's bus. The rest is the X11 `Desktop`'s: the Xvfb, the bus, the home, every process
started and ended by PID.

    with XfceDesktop() as desktop:
        desktop.work_area()                 # (0, 33, 1280, 767): the panel's strut
        app = desktop.start_app()
"""

from __future__ import annotations

import glob
import subprocess

from harness import SCREEN, Desktop, wait_until

PANEL_SIZE = 32

PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{size}"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
"""


def xfconfd() -> str:
    found = glob.glob("/usr/lib/*/xfce4/xfconf/xfconfd")
    if not found:
        raise RuntimeError("xfconfd is not installed")
    return found[0]


class XfceDesktop(Desktop):
    def __init__(self, screen=SCREEN):
        super().__init__(screen, window_manager=True, compositor=False)

    def _start_window_manager(self, attempts=1):
        channels = self.root / "home/.config/xfce4/xfconf/xfce-perchannel-xml"
        channels.mkdir(parents=True)
        (channels / "xfce4-panel.xml").write_text(PANEL_CONFIG.format(size=PANEL_SIZE))
        self._spawn([xfconfd()], stdout=(self.root / "xfconfd.log").open("w"), stderr=subprocess.STDOUT)
        wait_until(lambda: self.owns("org.xfce.Xfconf"), 20, what="xfconfd on the bus")
        window_manager = self._spawn(["xfwm4", "--compositor=on", "--sm-client-disable"],
                                     stdout=(self.root / "xfwm4.log").open("w"), stderr=subprocess.STDOUT)
        wait_until(lambda: self._wm_running() and self._compositor_running(window_manager), 30,
                   what="xfwm4 to manage and composite the screen")
        self._spawn(["xfce4-panel", "--sm-client-disable"], stdout=(self.root / "panel.log").open("w"),
                    stderr=subprocess.STDOUT)
        # The panel is up once the window manager keeps its strut out of the work area and its
        # notification area hosts status notifier items.
        wait_until(lambda: self.work_area()[1] > 0 and self.owns("org.kde.StatusNotifierWatcher"), 30,
                   what="the panel's strut and its notification area")
        # The screen is black but for what the panel draws.
        wait_until(lambda: sum(self.screenshot().getpixel((self.screen[0] // 2, PANEL_SIZE // 2))) > 0, 30,
                   interval=0.2, what="the panel drawn")

    def owns(self, name: str) -> bool:
        listed = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"], check=False)
        return f'"{name}"' in listed

    def work_area(self) -> tuple[int, int, int, int]:
        out = self.run(["xprop", "-root", "_NET_WORKAREA"], check=False)
        if "=" not in out:
            return (0, 0, 0, 0)
        return tuple(int(value) for value in out.split("=")[1].split(",")[:4])
