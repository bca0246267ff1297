"""The real program under Xvfb: one window "Lumaro" of 1280 x 800 showing the
sign-in screen when nobody is signed in, whatever address path it starts
with; closing it ends the program.

Usage (inside a11y/a11y-session.sh): startup_test.py LUMARO_BINARY SCREENSHOT_DIR
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, 'a11y'))
sys.path.insert(0, HERE)
import atspi_helpers as ui  # noqa: E402
from window_close import request_close  # noqa: E402

BINARY, SCREENSHOTS = sys.argv[1], sys.argv[2]
START_PATHS = ['/store/0b5f2c1e-7a34-4d0e-9a51-3f2e8d7c6b5a', '/nope.js', '/']


def window_geometry(window_id):
    out = subprocess.run(['xdotool', 'getwindowgeometry', '--shell', window_id],
                         capture_output=True, text=True, check=True).stdout
    values = dict(line.split('=', 1) for line in out.split())
    return int(values['WIDTH']), int(values['HEIGHT'])


def check_start(start_path, index):
    program = subprocess.Popen([BINARY, start_path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        app = ui.find_app('Lumaro', timeout=30)
        frames = ui.wait_until(lambda: [c for c in app if c is not None and c.name == 'Lumaro'],
                               what='window "Lumaro"')
        assert len(frames) == 1, f'{start_path}: expected one window, found {len(frames)}'
        ui.find(app, name='Telefono o username', showing=True, timeout=30)

        window_id = ui.focus_x_window('Lumaro')
        size = window_geometry(window_id)
        assert size == (1280, 800), f'{start_path}: window size {size}'
        ui.screenshot(os.path.join(SCREENSHOTS, f'startup-{index}.png'))

        # Without a window manager Qt 6.4 now and then drops a close request that
        # arrives right after the focus change; a person would click again.
        for _ in range(10):
            request_close(window_id)
            try:
                program.wait(timeout=1.5)
                break
            except subprocess.TimeoutExpired:
                continue
    finally:
        if program.poll() is None:
            program.kill()
            output = program.communicate()[0]
            raise AssertionError(f'{start_path}: program still running after its window closed\n{output}')


def main():
    os.makedirs(SCREENSHOTS, exist_ok=True)
    for index, start_path in enumerate(START_PATHS):
        check_start(start_path, index)
        print(f'ok: {start_path}')
        time.sleep(0.2)


if __name__ == '__main__':
    main()
