"""The real program against the real service under Xvfb, driven as a person
would through its accessibility tree: a wrong password, signing in, the Hub,
entering a store, another operator's change, the phone layout, leaving from
the desktop frame and from the phone layout, and SIGTERM with a store open.

Usage (inside a11y/a11y-session.sh): gate_test.py LUMARO SERVICE SCREENSHOT_DIR
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, 'a11y'))
sys.path.insert(0, HERE)
import atspi_helpers as ui  # noqa: E402
from store_session import (PASSWORD, STORE, call, show_milano, start_keyring, start_service,  # noqa: E402
                           store_snapshot)
from window_close import request_close  # noqa: E402

BINARY, SERVICE, SCREENSHOTS = sys.argv[1], sys.argv[2], sys.argv[3]


def other_operator_changes_a_price(address):
    """The member signs in elsewhere and reprices the store's first product."""
    store_id, token, snapshot = store_snapshot(address)
    products = next(p for p in snapshot['productsByReparto'].values() if p)
    product = products[0]
    call(address, 'POST', f'/stores/{store_id}/ops',
         {'ops': [{'op': 'patchProduct', 'productId': product['id'], 'patch': {'price': '0,77 €'}}]}, token=token)
    return product['name']


def close(program, window_id):
    # Without a window manager Qt 6.4 now and then drops a close request: a
    # person would click again.
    for _ in range(10):
        request_close(window_id)
        try:
            program.wait(timeout=1.5)
            return
        except subprocess.TimeoutExpired:
            continue
    raise AssertionError('the program did not end when its window closed')


def shot(name):
    ui.screenshot(os.path.join(SCREENSHOTS, f'gate-{name}.png'))


def main():
    os.makedirs(SCREENSHOTS, exist_ok=True)
    data_dir = tempfile.mkdtemp(prefix='lumaro-gate-')
    keyring = start_keyring(data_dir)
    service, address = start_service(SERVICE, os.path.join(data_dir, 'service'))
    started = time.monotonic()
    program = subprocess.Popen([BINARY, '--api-base', f'http://{address}/api'],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        app = ui.find_app('Lumaro', timeout=30)
        window_id = ui.focus_x_window('Lumaro')

        # Signed out: the sign-in screen.
        user = ui.find(app, name='Telefono o username', showing=True, timeout=30)
        password = ui.find(app, role='password text', name='Password', showing=True)
        shot('1-sign-in')
        ui.type_into(user, 'demo')
        ui.type_into(password, 'sbagliata')
        # Assistive technology reads one mask character per typed one, never the password.
        shown = ui.wait_until(lambda: len(ui.text_of(password)) == len('sbagliata') and ui.text_of(password),
                              timeout=10, what='the typed password in the field')
        assert shown == '\u25cf' * len('sbagliata'), f'the password field reads {shown!r}'
        ui.xclick(ui.find(app, role='push button', name='Accedi', showing=True))
        ui.find(app, name='Nome utente o password non validi', showing=True, timeout=20)
        assert ui.text_of(user) == 'demo', 'the user name was lost after a failed sign-in'
        shot('2-wrong-password')

        ui.type_into(password, PASSWORD)
        ui.xclick(ui.find(app, role='push button', name='Accedi', showing=True))
        account = ui.find(app, name='My Account', showing=True, timeout=30)
        print(f'signed in to the Hub in {time.monotonic() - started:.2f} s since start')
        time.sleep(2.2)  # the figures count up for 2 s
        shot('3-hub')

        show_milano(app)
        shot('3b-zoomed')

        # Entering a store from the map.
        ui.xclick(ui.find(app, name=f'Apri {STORE}', showing=True, timeout=20))
        ui.find(app, role='push button', name='Torna al hub', showing=True, timeout=30)
        ui.find(app, name=f'Impostazioni {STORE}', showing=True)
        time.sleep(0.6)
        shot('4-store')

        # Another operator's change: reloaded, with a notice naming the product.
        name = other_operator_changes_a_price(address)
        ui.find(app, name=f'Prezzo aggiornato: {name}', showing=True, timeout=20)
        shot('5-notice')

        # The phone layout keeps the open store.
        ui.xdo('windowsize', window_id, '700', '800')
        back = ui.find(app, role='push button', name='Torna al hub', showing=True, timeout=20)
        time.sleep(0.5)
        shot('6-phone')
        ui.xdo('windowsize', window_id, '1280', '800')
        back = ui.find(app, role='push button', name='Torna al hub', showing=True, timeout=20)
        time.sleep(0.8)

        # Leaving returns to the Hub.
        ui.xclick(back)
        ui.wait_until(lambda: not ui.find_all(app, role='push button', name='Torna al hub', showing=True),
                      timeout=20, what='the store to close')
        ui.find(app, name='My Account', showing=True)
        time.sleep(2.5)  # the map eases back and the figures count up again
        shot('7-back-to-hub')

        # The phone layout leaves a store the same way.
        ui.xdo('windowsize', window_id, '700', '800')
        time.sleep(1.5)  # the map fits Italy to the narrow window
        shot('8-phone-hub')
        show_milano(app)
        ui.xclick(ui.find(app, name=f'Apri {STORE}', showing=True, timeout=20))
        back = ui.find(app, role='push button', name='Torna al hub', showing=True, timeout=30)
        time.sleep(0.5)
        shot('9-phone-store')
        ui.xclick(back)
        ui.wait_until(lambda: not ui.find_all(app, role='push button', name='Torna al hub', showing=True),
                      timeout=20, what='the store to close in the phone layout')
        ui.find(app, name='My Account', showing=True)
        time.sleep(1.0)
        shot('10-phone-back-to-hub')
        ui.xdo('windowsize', window_id, '1280', '800')

        close(program, window_id)

        # Started again, the saved session opens the Hub without signing in.
        started = time.monotonic()
        program = subprocess.Popen([BINARY, '--api-base', f'http://{address}/api'],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        app = ui.find_app('Lumaro', timeout=30)
        ui.find(app, name='My Account', showing=True, timeout=30)
        print(f'process start to the Hub with the saved session: {time.monotonic() - started:.2f} s')

        # SIGTERM with a store open and nothing unsaved ends the program as closing its window does.
        ui.focus_x_window('Lumaro')
        show_milano(app)
        ui.xclick(ui.find(app, name=f'Apri {STORE}', showing=True, timeout=20))
        ui.find(app, role='push button', name='Torna al hub', showing=True, timeout=30)
        time.sleep(0.5)
        program.send_signal(signal.SIGTERM)
        try:
            code = program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise AssertionError('the program did not end on SIGTERM with a saved store open')
        assert code == 0, f'the program ended on SIGTERM with {code}'

        # Started while the service is down: the error in Italian with "Riprova", and the session
        # is kept, so that "Riprova" opens the Hub once the service is back.
        service.terminate()
        service.wait(timeout=10)
        program = subprocess.Popen([BINARY, '--api-base', f'http://{address}/api'],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        app = ui.find_app('Lumaro', timeout=30)
        ui.focus_x_window('Lumaro')
        retry = ui.find(app, role='push button', name='Riprova', showing=True, timeout=30)
        ui.find(app, name=lambda text: text.startswith('Connessione API fallita ('), showing=True)
        shot('11-service-down')
        service, address = start_service(SERVICE, os.path.join(data_dir, 'service'), address)
        ui.xclick(retry)
        ui.find(app, name='My Account', showing=True, timeout=30)
        shot('12-riprova')
    finally:
        if program.poll() is None:
            program.kill()
            print(program.communicate()[0])
        service.terminate()
        service.wait(timeout=10)
        keyring.terminate()
    print('ok: sign-in, Hub, store, notice, phone layout, leaving in both layouts, restored session, SIGTERM, '
          'a start with the service down and Riprova')


if __name__ == '__main__':
    main()
