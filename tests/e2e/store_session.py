"""What the end-to-end tests share: the demo service, an unlocked Secret
Service, calls to the service's HTTP API as another client, and finding the
shared demo store on the Hub's map."""
import json
import os
import subprocess
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, 'a11y'))
import atspi_helpers as ui  # noqa: E402

STORE = 'Marelo Market Milano'
PASSWORD = 'lumaro-demo'


def start_service(binary, data_dir, listen='127.0.0.1:0'):
    service = subprocess.Popen([binary, '--listen', listen, '--data', data_dir, '--demo'],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = service.stdout.readline().strip()
    assert line.startswith('listening on '), f'service said {line!r}'
    return service, line[len('listening on '):]


def start_keyring(home):
    """An unlocked Secret Service on this session's bus, as a signed-in desktop
    has: without one, storing the token would wait on an unlock prompt."""
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(home, 'data'), HOME=home)
    keyring = subprocess.Popen(['gnome-keyring-daemon', '--foreground', '--unlock', '--components=secrets'],
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=env)
    keyring.stdin.write(b'lumaro-test-keyring')
    keyring.stdin.close()
    ui.wait_until(lambda: subprocess.run(
        ['dbus-send', '--session', '--print-reply', '--dest=org.freedesktop.DBus', '/',
         'org.freedesktop.DBus.GetNameOwner', 'string:org.freedesktop.secrets'],
        capture_output=True).returncode == 0, timeout=10, what='the Secret Service')
    return keyring


def call(address, method, path, body=None, token=None):
    request = urllib.request.Request(f'http://{address}/api{path}', method=method,
                                     data=None if body is None else json.dumps(body).encode())
    request.add_header('Content-Type', 'application/json')
    if token:
        request.add_header('Authorization', f'Bearer {token}')
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.loads(answer.read() or b'null')


def store_snapshot(address, username='operatore'):
    """The shared store's id, a token and its snapshot as another client reads them."""
    token = call(address, 'POST', '/auth/login', {'username': username, 'password': PASSWORD})['token']
    me = call(address, 'GET', '/me', token=token)
    store_id = next(s['id'] for s in me['stores'] if s['name'] == STORE)
    return store_id, token, call(address, 'GET', f'/stores/{store_id}', token=token)['snapshot']


def show_milano(app):
    """At the first zoom Milano shares a cluster with Torino (in a narrow
    window with more stores): clicking the cluster (the westernmost) zooms
    in until the markers split."""
    def milano():
        return ui.find_all(app, name=f'Apri {STORE}', showing=True)

    def clusters():
        return [c for c in ui.find_all(app, role='push button', showing=True) if (c.name or '').endswith(' negozi')]

    def settle():
        # The map eases after a resize or a click: a click on a marker that
        # is still moving lands on another.
        last = None
        for _ in range(30):
            now = sorted(ui.extents(c) for c in clusters() + milano())
            if now == last:
                return
            last = now
            time.sleep(0.3)
    for _ in range(4):
        ui.wait_until(lambda: milano() or clusters(), timeout=20, what='Milano or a cluster on the map')
        settle()
        if milano():
            return
        # Over a marker its address card opens above it: the pointer rests
        # first, as a person's does, so that the click finds the card placed.
        x, y, w, h = ui.extents(min(clusters(), key=lambda c: ui.extents(c)[0]))
        ui.xdo('mousemove', '--sync', x + w // 2, y + h // 2)
        time.sleep(0.4)
        ui.xdo('click', 1)
        time.sleep(1.0)
