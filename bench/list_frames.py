"""Frame times of the desktop program's product list with a large store: the
demo service's "Marelo Market Milano" replaced by a generated snapshot over
HTTP, the program signed in as demo, the store open on "Prodotti"; then the
list scrolled with the mouse wheel and a search typed key by key, while the
program logs each frame's swap time (LUMARO_FRAME_LOG). Prints one JSON line.

Usage (inside tests/e2e/a11y/a11y-session.sh, run by run_list_frames.sh):
  list_frames.py LUMARO SERVICE SNAPSHOT [SEARCH]
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(HERE, '..', 'tests', 'e2e')
sys.path.insert(0, os.path.join(E2E, 'a11y'))
sys.path.insert(0, E2E)
import atspi_helpers as ui  # noqa: E402
from store_session import PASSWORD, STORE, call, show_milano, start_keyring, start_service  # noqa: E402

BINARY, SERVICE, SNAPSHOT = sys.argv[1], sys.argv[2], sys.argv[3]
SEARCH = sys.argv[4] if len(sys.argv) > 4 else 'integrale'
SCROLL_S = 4.0
WHEEL_DELAY_MS = 20  # wheel clicks 50 times a second, faster than frames come
KEY_GAP_S = 0.4      # between typed keys: each key's frames are over before the next


def put_snapshot(address, path):
    """Replaces the demo store's snapshot with the file's, as the store's owner.
    Returns the store id, the seconds the PUT took and the product count."""
    token = call(address, 'POST', '/auth/login', {'username': 'demo', 'password': PASSWORD})['token']
    store_id = next(s['id'] for s in call(address, 'GET', '/me', token=token)['stores'] if s['name'] == STORE)
    with open(path, 'rb') as f:
        snapshot = f.read()
    # The store keeps its name (the Hub's map and the store list show the snapshot's).
    snapshot = re.sub(rb'"storeName"\s*:\s*"(?:[^"\\]|\\.)*"', json.dumps({'storeName': STORE})[1:-1].encode(),
                      snapshot, count=1)
    body = b'{"snapshot":' + snapshot + b'}'
    request = urllib.request.Request(f'http://{address}/api/stores/{store_id}', method='PUT', data=body)
    request.add_header('Content-Type', 'application/json')
    request.add_header('Authorization', f'Bearer {token}')
    start = time.monotonic()
    with urllib.request.urlopen(request, timeout=600) as answer:
        stored = json.loads(answer.read())['snapshot']
    products = sum(len(items) for items in stored['productsByReparto'].values())
    return store_id, time.monotonic() - start, products


def read_frames(path):
    with open(path) as f:
        return [float(line) / 1000 for line in f if line.strip()]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def intervals_ms(frames, start, end):
    inside = [t for t in frames if start <= t <= end]
    return [(b - a) * 1000 for a, b in zip(inside, inside[1:])]


def header(app, holds, what, timeout=120):
    return ui.find(app, name=lambda text: bool(text) and text.startswith('Nome prodotto (') and holds(text),
                   showing=True, timeout=timeout)


def main():
    work = tempfile.mkdtemp(prefix='lumaro-frames-')
    frame_log = os.path.join(work, 'frames.log')
    keyring = start_keyring(work)
    service, address = start_service(SERVICE, os.path.join(work, 'service'))
    program = None
    try:
        _, put_s, products = put_snapshot(address, SNAPSHOT)
        program = subprocess.Popen([BINARY, '--api-base', f'http://{address}/api'],
                                   env=dict(os.environ, LUMARO_FRAME_LOG=frame_log),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        app = ui.find_app('Lumaro', timeout=60)
        window_id = ui.focus_x_window('Lumaro')
        ui.xdo('windowsize', window_id, '1920', '1000')
        ui.type_into(ui.find(app, name='Telefono o username', showing=True, timeout=60), 'demo')
        ui.type_into(ui.find(app, role='password text', name='Password', showing=True), PASSWORD)
        ui.xclick(ui.find(app, role='push button', name='Accedi', showing=True))
        ui.find(app, name='My Account', showing=True, timeout=60)
        show_milano(app)
        opened = time.monotonic()
        ui.xclick(ui.find(app, name=f'Apri {STORE}', showing=True, timeout=30))
        ui.find(app, role='push button', name='Torna al hub', showing=True, timeout=300)
        open_s = time.monotonic() - opened

        listed = time.monotonic()
        ui.xclick(ui.find(app, name='Prodotti', showing=True, timeout=60))
        total = f'({products})'
        first = header(app, lambda text: text.endswith(total), f'the header counting {products}', timeout=300)
        list_s = time.monotonic() - listed
        time.sleep(2)  # let the first rows and images settle

        # The wheel over the rows, down then up.
        x, y, w, h = ui.extents(first)
        ui.xdo('mousemove', '--sync', x + w // 2, y + h + 300)
        time.sleep(0.5)
        scroll_start = time.monotonic()
        clicks = int(SCROLL_S / 2 * 1000 / WHEEL_DELAY_MS)
        ui.xdo('click', '--repeat', clicks, '--delay', WHEEL_DELAY_MS, 5)
        ui.xdo('click', '--repeat', clicks, '--delay', WHEEL_DELAY_MS, 4)
        scroll_end = time.monotonic()
        time.sleep(1)

        # The search, one key at a time.
        search = ui.find(app, name='Cerca prodotti, codici, reparti…', showing=True)
        ui.xclick(search)
        time.sleep(1)
        keys = []
        for char in SEARCH:
            keys.append(time.monotonic())
            ui.xdo('type', '--', char)
            time.sleep(KEY_GAP_S)
        done = header(app, lambda text: '/' in text and text.endswith(f'/{products})'), 'the narrowed header')
        typing_end = keys[-1] + KEY_GAP_S
        time.sleep(0.5)

        frames = read_frames(frame_log)
        scroll = intervals_ms(frames, scroll_start, scroll_end)
        per_key = []
        for k, start in enumerate(keys):
            end = keys[k + 1] if k + 1 < len(keys) else typing_end
            later = [t for t in frames if t >= start]
            if not later:
                continue
            after = [t for t in later if t < end] or later[:1]  # a key drawn only after the next one came
            steps = [(after[0] - start) * 1000] + [(b - a) * 1000 for a, b in zip(after, after[1:])]
            per_key.append({'echoMs': round(steps[0], 1), 'longestMs': round(max(steps), 1), 'frames': len(after),
                            'lastFrameMs': round((after[-1] - start) * 1000, 1)})
        typing = intervals_ms(frames, keys[0], typing_end)
        print(json.dumps({
            'products': products, 'putS': round(put_s, 1), 'openStoreS': round(open_s, 1),
            'openListS': round(list_s, 1),
            'scroll': {'seconds': round(scroll_end - scroll_start, 2), 'frames': len(scroll) + 1,
                       'p50Ms': round(percentile(scroll, 50), 1), 'p95Ms': round(percentile(scroll, 95), 1),
                       'maxMs': round(max(scroll), 1)} if scroll else None,
            # Monotonic seconds, for setting a profile beside the phases (perf record -k CLOCK_MONOTONIC).
            'scrollWindow': [round(scroll_start, 3), round(scroll_end, 3)],
            'typingWindow': [round(keys[0], 3), round(typing_end, 3)],
            'typing': {'search': SEARCH, 'header': done.name,
                       'longestFrameMs': round(max(k['longestMs'] for k in per_key), 1) if per_key else None,
                       'longestEchoMs': round(max(k['echoMs'] for k in per_key), 1) if per_key else None,
                       'longestIntervalMs': round(max(typing), 1) if typing else None,
                       'keys': per_key},
        }))
    finally:
        for process in (program, service, keyring):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()


if __name__ == '__main__':
    main()
