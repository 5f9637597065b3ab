"""Pictures in the real program: « images.add » asks for a file in the desktop's own dialog
(answered with the keyboard), the picture lands in the program's data folder under its content
name, and both pages load it from velumetra://app/images/<id>, the folder's only way out."""

import hashlib
import subprocess
import sys
from pathlib import Path

import pytest

from file_dialog import answer_dialog
from harness import wait_until

MAKE_IMAGES = Path(__file__).resolve().parents[1] / "support" / "make_images.py"
TITLE = "Ajouter une image"
NBSP = "\u00a0"

START_ADD = """
window.__added = null;
window.__VELUMETRA__.invoke('images.add').then(
  (answer) => { window.__added = answer; },
  (error) => { window.__added = { error: String(error.message) }; });
"""

CALL = """
const [command, args, done] = arguments;
window.__VELUMETRA__.invoke(command, args).then(done, (error) => done({ error: String(error.message) }));
"""

# Its sides, and the colour of its middle pixel, as the page draws it.
LOAD = """
const [src, done] = arguments;
const image = new Image();
image.onload = () => {
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const middle = [...context.getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data];
  done({ loaded: true, width: image.naturalWidth, height: image.naturalHeight, middle });
};
image.onerror = () => done({ loaded: false });
image.src = src;
"""

FETCH = """
const [path, done] = arguments;
fetch(path, { cache: 'no-store' }).then(async (response) => {
  const digest = await crypto.subtle.digest('SHA-256', await response.arrayBuffer());
  const hex = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
  done({ status: response.status, type: response.headers.get('content-type'), sha256: hex });
}, (error) => done({ refused: String(error) }));
"""


@pytest.fixture(scope="module")
def pictures(desktop):
    folder = desktop.root / "pictures"
    subprocess.run([sys.executable, str(MAKE_IMAGES), str(folder)], check=True)
    return folder


def kept_folder(desktop):
    return desktop.root / "home/.local/share/com.quarnsby.velumetra/images"


def kept_names(desktop):
    folder = kept_folder(desktop)
    return sorted(path.name for path in folder.iterdir()) if folder.exists() else []


def add(driven, desktop, path):
    driven.in_page("main", START_ADD)
    answer_dialog(desktop, TITLE, path)
    return wait_until(lambda: driven.in_page("main", "return window.__added"), 30, what="the answer of images.add")


def load(driven, label, src):
    driven.switch_to(label)
    return driven.execute_async(LOAD, src)


def fetch(driven, path):
    driven.switch_to("main")
    return driven.execute_async(FETCH, path)


def test_a_picked_picture_is_kept_under_its_content_name_and_both_pages_show_it(desktop, driven, pictures):
    # 40 × 30 as stored, turned a quarter by its EXIF orientation: the pages show it 30 × 40.
    photo = (pictures / "rotated.jpg").read_bytes()
    answer = add(driven, desktop, pictures / "rotated.jpg")
    image_id = hashlib.sha256(photo).hexdigest() + ".jpg"
    assert answer == {"outcome": "added", "id": image_id, "kind": "jpeg", "width": 30, "height": 40}
    assert kept_names(desktop) == [image_id]
    assert (kept_folder(desktop) / image_id).read_bytes() == photo
    for label in ("main", "overlay"):
        shown = load(driven, label, f"velumetra://app/images/{image_id}")
        assert shown["loaded"], label
        assert (shown["width"], shown["height"]) == (30, 40), label
    served = fetch(driven, f"/images/{image_id}")
    assert served == {"status": 200, "type": "image/jpeg", "sha256": hashlib.sha256(photo).hexdigest()}

    # Picked again: the same answer, still one file.
    assert add(driven, desktop, pictures / "rotated.jpg") == answer
    assert kept_names(desktop) == [image_id]

    # An animation is kept as its first frame, red in the middle; its second is blue.
    animation = add(driven, desktop, pictures / "animated.gif")
    assert animation["outcome"] == "added" and animation["kind"] == "png", animation
    assert (animation["width"], animation["height"]) == (40, 30)
    shown = load(driven, "overlay", f"/images/{animation['id']}")
    assert shown["loaded"] and shown["middle"] == [255, 0, 0, 255], shown
    assert kept_names(desktop) == sorted([image_id, animation["id"]])


def test_a_refused_or_dismissed_file_changes_nothing(desktop, driven, pictures):
    before = kept_names(desktop)
    damaged = pictures / "damaged.png"
    damaged.write_bytes((pictures / "still.png").read_bytes()[:1000])
    refusals = [
        ("drawing.svg", "svg", f"Image refusée{NBSP}: les dessins SVG ne sont pas acceptés, seulement les "
                               "images PNG, JPEG, WebP ou GIF."),
        ("damaged.png", "damaged", f"Image refusée{NBSP}: ce fichier est endommagé ou incomplet."),
    ]
    for name, reason, message in refusals:
        answer = add(driven, desktop, pictures / name)
        assert answer == {"outcome": "refused", "reason": reason, "message": message}, name
        assert kept_names(desktop) == before, name
    driven.in_page("main", START_ADD)
    answer_dialog(desktop, TITLE)
    assert wait_until(lambda: driven.in_page("main", "return window.__added"), 30) == {"outcome": "cancelled"}
    assert kept_names(desktop) == before


def test_the_scheme_serves_the_folder_and_nothing_beside_it(desktop, driven, pictures):
    folder = kept_folder(desktop)
    folder.mkdir(parents=True, exist_ok=True)
    # A file of a content name just outside the folder, and one of another name inside it.
    secret = b"not a picture of the user's"
    outside = hashlib.sha256(secret).hexdigest() + ".png"
    (folder.parent / outside).write_bytes(secret)
    (folder / "notes.txt").write_bytes(secret)
    unknown = "0" * 64 + ".png"
    for path in (f"/images/{unknown}", "/images/notes.txt", f"/images/..%2f{outside}",
                 f"/images/{outside.upper()}", f"/images/{outside[:-4]}.svg", "/images/"):
        assert "refused" in fetch(driven, path), path
    # The engine makes a path with dot segments its parent's before asking: that is a page path.
    for path in (f"/images/../{outside}", f"/images/%2e%2e/{outside}"):
        served = fetch(driven, path)
        assert served.get("sha256") != hashlib.sha256(secret).hexdigest(), path
        assert served.get("type") == "text/html", (path, served)
    assert not load(driven, "overlay", f"/images/{unknown}")["loaded"]
    (folder.parent / outside).unlink()
    (folder / "notes.txt").unlink()


def test_forgotten_pictures_leave_the_folder(desktop, driven, pictures):
    first = add(driven, desktop, pictures / "still.webp")["id"]
    second = add(driven, desktop, pictures / "still.png")["id"]
    others = [name for name in kept_names(desktop) if name not in (first, second)]
    driven.switch_to("main")
    answer = driven.execute_async(CALL, "images.forget", {"keep": [first]})
    assert answer == {"removed": sorted([second, *others])}
    assert kept_names(desktop) == [first]
    assert "refused" in fetch(driven, f"/images/{second}")
    assert fetch(driven, f"/images/{first}")["status"] == 200
    refused = driven.execute_async(CALL, "images.forget", {"keep": ["../" + first]})
    assert "error" in refused, refused
    assert kept_names(desktop) == [first]
