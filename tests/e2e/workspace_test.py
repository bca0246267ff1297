"""The desktop workspace against the real service under Xvfb, driven through
its accessibility tree as an operator works: the top bar, the product list
(search, a typed price sent to the queue, name, EAN and department edited in
place, "Nuovi Prezzi"), a department added by another client, the selection's
bulk edit and deletion, and a product added from "Gestione". Each change is
checked in the service's snapshot over HTTP; screenshots at 768, 1280 and
1920 px wide.

Usage (inside a11y/a11y-session.sh): workspace_test.py LUMARO SERVICE SCREENSHOT_DIR
"""
import os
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

BINARY, SERVICE, SCREENSHOTS = sys.argv[1], sys.argv[2], sys.argv[3]


def shot(name):
    ui.screenshot(os.path.join(SCREENSHOTS, f'workspace-{name}.png'))


def products_of(snapshot):
    return {p['name']: (reparto, p) for reparto, items in snapshot['productsByReparto'].items() for p in items}


def wait_in_service(address, holds, what):
    return ui.wait_until(lambda: holds(store_snapshot(address)[2]), timeout=20, what=what)


def sign_in_and_open_store(app):
    ui.type_into(ui.find(app, name='Telefono o username', showing=True, timeout=30), 'demo')
    ui.type_into(ui.find(app, role='password text', name='Password', showing=True), PASSWORD)
    ui.xclick(ui.find(app, role='push button', name='Accedi', showing=True))
    ui.find(app, name='My Account', showing=True, timeout=30)
    show_milano(app)
    ui.xclick(ui.find(app, name=f'Apri {STORE}', showing=True, timeout=20))
    ui.find(app, role='push button', name='Torna al hub', showing=True, timeout=30)


def header(app, text):
    return ui.find(app, name=text, showing=True, timeout=20)


def type_in_cell(app, name, text):
    """Clicks into a table cell's editor and types over what it holds."""
    ui.xclick(ui.find(app, name=name, showing=True, timeout=20))
    ui.xkey('ctrl+a', 'BackSpace')
    ui.xtype(text)


def commit_cell(app, name, text):
    """Types into a cell editor and leaves it with Enter, as a person does."""
    type_in_cell(app, name, text)
    ui.xkey('Return')


def main():
    os.makedirs(SCREENSHOTS, exist_ok=True)
    data_dir = tempfile.mkdtemp(prefix='lumaro-workspace-')
    keyring = start_keyring(data_dir)
    service, address = start_service(SERVICE, os.path.join(data_dir, 'service'))
    program = subprocess.Popen([BINARY, '--api-base', f'http://{address}/api'],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        app = ui.find_app('Lumaro', timeout=30)
        window_id = ui.focus_x_window('Lumaro')
        sign_in_and_open_store(app)

        # The top bar.
        ui.find(app, name='Base Station: On', showing=True, timeout=20)
        ui.find(app, role='push button', name='Cambia 6 tags', showing=True)
        shot('1-map')
        # Every column of the list fits from 1456 px; narrower, the table scrolls sideways.
        ui.xdo('windowsize', window_id, '1920', '1000')
        time.sleep(0.5)

        # The product list with its search.
        ui.xclick(ui.find(app, name='Prodotti', showing=True))
        header(app, 'Nome prodotto (16)')
        search = ui.find(app, name='Cerca prodotti, codici, reparti…', showing=True)
        ui.type_into(search, 'acqua')
        header(app, 'Nome prodotto (2/16)')
        ui.type_into(search, 'zzqqxxyy')
        ui.find(app, name='Nessun prodotto corrisponde alla ricerca', showing=True, timeout=20)
        ui.type_into(search, '')
        ui.xkey('BackSpace')
        header(app, 'Nome prodotto (16)')
        time.sleep(0.5)
        shot('2-list-1920')

        # A typed price marks its row; "Invia alla coda" queues it.
        store_id, token, snapshot = store_snapshot(address)
        latte = products_of(snapshot)['LATTE INTERO 1L'][1]['id']
        ui.type_into(search, 'latte intero')  # the row is below the fold: found as a person finds it
        header(app, 'Nome prodotto (1/16)')
        commit_cell(app, 'Prezzo di LATTE INTERO 1L', '1,29')
        time.sleep(0.5)
        shot('3-typed-price')
        ui.xclick(ui.find(app, role='push button', name='Invia alla coda', showing=True))
        ui.find(app, role='push button', name='Cambia 7 tags', showing=True, timeout=20)
        wait_in_service(address, lambda s: (s.get('enqueuedPrices') or {}).get(latte) == 129,
                        'the queued price in the service')
        ui.type_into(search, '')
        ui.xkey('BackSpace')
        header(app, 'Nome prodotto (16)')

        # Name, EAN and department edited in place.
        # (The first six products wait in the queue: their rows are read-only.)
        commit_cell(app, 'Nome di BIRRA ARTIGIANALE', 'BIRRA CHIARA')
        wait_in_service(address, lambda s: 'BIRRA CHIARA' in products_of(s), 'the new name in the service')
        commit_cell(app, 'Bar code di CROISSANT BURRO', '8009999999999')
        wait_in_service(address, lambda s: products_of(s)['CROISSANT BURRO'][1].get('ean') == '8009999999999',
                        'the new EAN in the service')
        commit_cell(app, 'Reparto di VINO ROSSO DOC', 'dairy')
        wait_in_service(address, lambda s: products_of(s)['VINO ROSSO DOC'][0] == 'dairy',
                        'the product in its new department')

        # "Nuovi Prezzi" narrows the rows to the queue and today's changes.
        ui.xclick(ui.find(app, name='Nuovi Prezzi', showing=True))
        ui.find(app, name=lambda text: text.startswith('Nome prodotto (') and '/16)' in text, showing=True,
                timeout=20)
        ui.find(app, name='Prezzo di LATTE INTERO 1L', showing=True)
        shot('4-nuovi-prezzi')
        ui.xclick(ui.find(app, name='Nuovi Prezzi attiva', showing=True))
        header(app, 'Nome prodotto (16)')

        # A department added by another client is offered by "Reparti".
        call(address, 'POST', f'/stores/{store_id}/ops',
             {'ops': [{'op': 'addReparto', 'reparto': {'id': 'rep-surgelati', 'label': 'Surgelati', 'icon': '🧊'}}]},
             token=token)
        ui.xclick(ui.find(app, role='check box', name='Seleziona COLA 1,5L', showing=True))
        ui.xclick(ui.find(app, role='check box', name='Seleziona ARANCIATA 1L', showing=True))
        ui.find(app, name='Azioni selezione prodotti', showing=True, timeout=10)
        ui.xclick(ui.find(app, role='push button', name='Reparti', showing=True))
        ui.xclick(ui.find(app, name='🧊 Surgelati', showing=True, timeout=20))
        ui.xclick(ui.find(app, role='push button', name='Prezzo', showing=True))
        ui.type_into(ui.find(app, name='Variazione %', role='text', showing=True), '5')
        shot('5-percent-popover')
        ui.xkey('Return')
        ui.find(app, role='push button', name='+5%', showing=True, timeout=10)
        ui.xclick(ui.find(app, role='push button', name='Salva', showing=True))
        wait_in_service(address, lambda s: products_of(s)['COLA 1,5L'][0] == 'rep-surgelati'
                        and products_of(s)['ARANCIATA 1L'][0] == 'rep-surgelati', 'both moved to Surgelati')
        ui.find(app, name='Navigazione', showing=True, timeout=10)

        # Both found by their new department, selected with the header's box, deleted after the question.
        ui.type_into(search, 'surgelati')
        header(app, 'Nome prodotto (2/16)')
        ui.xclick(ui.find(app, role='check box', name='Seleziona tutti i prodotti visibili', showing=True))
        ui.xclick(ui.find(app, role='push button', name='Elimina (2)', showing=True, timeout=10))
        ui.find(app, name='Eliminare prodotti?', showing=True, timeout=10)
        shot('6-confirm')
        ui.xclick(ui.find(app, role='push button', name='Elimina', showing=True))
        wait_in_service(address, lambda s: 'COLA 1,5L' not in products_of(s) and 'ARANCIATA 1L' not in products_of(s),
                        'both deleted in the service')
        header(app, 'Nome prodotto (0/14)')
        ui.type_into(search, '')
        ui.xkey('BackSpace')
        header(app, 'Nome prodotto (14)')

        # A product added from "Gestione", then opened with a double click.
        ui.xclick(ui.find(app, role='push button', name='Gestione', showing=True))
        ui.xclick(ui.find(app, name='Aggiungere prodotti', showing=True, timeout=10))
        ui.find(app, role='push button', name='Aggiungere', showing=True, timeout=10)
        ui.type_into(ui.find(app, role='text', name='Nome prodotto', showing=True), 'GELATO VANIGLIA')
        ui.xclick(ui.find(app, role='push button', name='Aggiungere', showing=True))
        wait_in_service(address, lambda s: 'GELATO VANIGLIA' in products_of(s), 'the added product in the service')
        header(app, 'Nome prodotto (15)')

        # A double click on the row (not on a field) opens its card; Escape closes it.
        ui.type_into(search, 'gelato')
        header(app, 'Nome prodotto (1/15)')
        x, y, w, h = ui.extents(ui.find(app, name='Nome di GELATO VANIGLIA', showing=True, timeout=20))
        ui.xdo('mousemove', '--sync', x + w + 40, y + h // 2, 'click', '--repeat', '2', '--delay', '80', '1')
        ui.find(app, role='push button', name='Salva', showing=True, timeout=10)
        shot('6b-edit-card')
        ui.xkey('Escape')
        ui.wait_until(lambda: not ui.find_all(app, role='push button', name='Salva', showing=True), timeout=10,
                      what='the card to close')

        # The deleted products freed their labels: one is bound from the device code cell; a code
        # that is no free label is refused and the cell shows what it had.
        commit_cell(app, 'Device code di GELATO VANIGLIA', 'esl-3021')
        gelato = products_of(store_snapshot(address)[2])['GELATO VANIGLIA'][1]['id']
        wait_in_service(address, lambda s: any(t.get('eslCode') == 'ESL-3021' and t.get('productId') == gelato
                                               for t in s.get('eslTags', [])), 'the label bound to the product')
        commit_cell(app, 'Device code di GELATO VANIGLIA', 'ESL-9999')
        cell = ui.find(app, name='Device code di GELATO VANIGLIA', showing=True)
        ui.wait_until(lambda: ui.text_of(cell) == 'ESL-3021', timeout=10, what='the refused code restored')
        ui.type_into(search, '')
        ui.xkey('BackSpace')
        header(app, 'Nome prodotto (15)')

        # Scrolled down, the list keeps its place while another client changes a product above.
        ui.xdo('mousemove', '--sync', x + w + 40, y + h // 2)
        for _ in range(5):
            ui.xdo('click', '5')
        time.sleep(1.0)
        mark = ui.find(app, name='Nome di ACQUA FRIZZANTE 1L', showing=True)
        before = ui.extents(mark)
        pomodori = products_of(store_snapshot(address)[2])['POMODORI SECCHI'][1]['id']
        call(address, 'POST', f'/stores/{store_id}/ops',
             {'ops': [{'op': 'patchProduct', 'productId': pomodori, 'patch': {'name': 'POMODORI AL SOLE'}}]},
             token=token)
        ui.find(app, name='Nome di POMODORI AL SOLE', timeout=20)
        time.sleep(0.5)
        assert ui.extents(mark) == before, f'the list moved from {before} to {ui.extents(mark)}'

        # The layout at the narrowest and widest desktop sizes.
        for width in (768, 1280):
            ui.xdo('windowsize', window_id, str(width), '800')
            time.sleep(1.0)
            shot(f'7-list-{width}')

        # The service goes away under a typed price; leaving from the phone layout asks first.
        service.terminate()
        service.wait(timeout=10)
        ui.xdo('windowsize', window_id, '1920', '1000')
        time.sleep(0.5)
        ui.type_into(search, 'acqua naturale')
        header(app, 'Nome prodotto (1/15)')
        commit_cell(app, 'Prezzo di ACQUA NATURALE 1,5L', '0,99')
        ui.find(app, name='Errore salvataggio', showing=True, timeout=20)
        ui.xdo('windowsize', window_id, '700', '800')
        ui.xclick(ui.find(app, role='push button', name='Torna al hub', showing=True, timeout=20))
        ui.find(app, name=lambda text: text.startswith('Salvataggio non riuscito.'), showing=True, timeout=30)
        shot('8-phone-failed-save')
        ui.xclick(ui.find(app, role='push button', name='Annulla', showing=True))
        back = ui.find(app, role='push button', name='Torna al hub', showing=True, timeout=20)
        ui.xclick(back)
        ui.find(app, name=lambda text: text.startswith('Salvataggio non riuscito.'), showing=True, timeout=30)
        ui.xclick(ui.find(app, role='push button', name='OK', showing=True))
        ui.find(app, name='My Account', showing=True, timeout=20)
        print('ok: top bar, list search, typed price queued, in-place edits, Nuovi Prezzi, another client\'s '
              'department, bulk edit, deletion, a product added, the failed save asked in the phone layout')
    finally:
        if program.poll() is None:
            program.kill()
        print(program.communicate()[0][-4000:])
        if service.poll() is None:
            service.terminate()
            service.wait(timeout=10)
        keyring.terminate()


if __name__ == '__main__':
    main()
