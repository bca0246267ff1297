// The service's answers in the users' words. The program shows `error` unchanged.
#pragma once

#include <string_view>

namespace lumaro::server::texts {

// Holds the Italian messages as compile-time constants, one definition shared by every source that
// includes them. They are UTF-8, so size() counts bytes, not letters: "è" takes two. Limits and
// labels quoted in a sentence are plain text and do not follow the code that enforces them. The
// 404 in service_routes.cpp spells this first sentence out itself, so a new wording has to be made
// in both places.
inline constexpr std::string_view NOT_FOUND = "Risorsa non trovata";
inline constexpr std::string_view METHOD_NOT_ALLOWED = "Metodo non consentito";
// For text that does not parse as JSON; NOT_AN_OBJECT is for JSON that parses but is something
// else, such as an array.
inline constexpr std::string_view BAD_JSON = "Richiesta non valida: JSON malformato";
inline constexpr std::string_view BAD_PATH = "Richiesta non valida: indirizzo con codifica errata";
inline constexpr std::string_view NOT_AN_OBJECT = "Richiesta non valida: è atteso un oggetto JSON";
inline constexpr std::string_view NOT_AUTHENTICATED = "Non autenticato";
// Does not say which of the two was wrong, so the wording does not reveal whether a username
// exists.
inline constexpr std::string_view BAD_CREDENTIALS = "Nome utente o password non validi";
// "Troppi tentativi di accesso. Riprova tra {n} secondi." ("1 secondo").
inline constexpr std::string_view TOO_MANY_SIGN_INS = "Troppi tentativi di accesso. Riprova tra ";
// Names no number, because the limit is a setting (maxStreamsPerUser).
inline constexpr std::string_view TOO_MANY_STREAMS = "Troppi aggiornamenti in tempo reale aperti per questo account";
inline constexpr std::string_view MISSING_FIELDS = "Compila tutti i campi obbligatori";
// The 8 is part of the sentence; change it together with the length check.
inline constexpr std::string_view PASSWORD_TOO_SHORT = "La password deve avere almeno 8 caratteri";
inline constexpr std::string_view USERNAME_TAKEN = "Esiste già un account con questo telefono o nome utente";
inline constexpr std::string_view WRONG_CURRENT_PASSWORD = "Password attuale non corretta";
inline constexpr std::string_view STORE_NOT_FOUND = "Negozio non trovato";
inline constexpr std::string_view UNKNOWN_STORE_KIND = "Tipo di negozio non valido";
inline constexpr std::string_view OWNER_ONLY = "Solo il titolare può attivare o disattivare il negozio";
inline constexpr std::string_view REVISION_CONFLICT =
    "Il negozio è stato modificato da un altro utente. Ricarica per vedere le modifiche.";
inline constexpr std::string_view OPS_REJECTED = "Operazioni non valide: nessuna modifica applicata";
inline constexpr std::string_view NO_BASE_STATION = "Questo negozio non ha una Base Station";
// Quotes a menu path of the program, so it has to follow any renaming there.
inline constexpr std::string_view STATION_OFFLINE =
    "Base Station offline. Apri Devices → Base Station (Radio) o contatta Lumaro.";
inline constexpr std::string_view STATION_BUSY = "Un invio alla Base Station è già in corso per questo negozio";
inline constexpr std::string_view QUEUE_EMPTY = "Nessun prezzo in coda";
inline constexpr std::string_view STATION_JOB_NOT_FOUND = "Invio non trovato";
inline constexpr std::string_view STATION_CANCELLED = "Annullato";
inline constexpr std::string_view TOKEN_EXISTS =
    "Un solo token per ora. Revoca quello esistente per crearne uno nuovo.";
inline constexpr std::string_view NO_TOKEN = "Nessun token attivo per questo negozio";
// Integration tokens are encrypted with the service's secret key, so one stored under an earlier
// key cannot be decrypted for display; rotating it makes a new one.
inline constexpr std::string_view TOKEN_UNREADABLE =
    "Il token non si può mostrare: la chiave del servizio è cambiata. Ruota il token.";
inline constexpr std::string_view INVALID_INTEGRATION_TOKEN = "Token mancante o non valido";
inline constexpr std::string_view REVIEW_NOT_FOUND = "Nessuna revisione prezzi in attesa";
// productIds is the JSON field's name and stays untranslated.
inline constexpr std::string_view BAD_PRODUCT_IDS = "Richiesta non valida: productIds deve essere un elenco di id";
inline constexpr std::string_view PRODUCT_NOT_FOUND = "Prodotto non trovato";
// The 5 here, the 15 MB below and the 400 KB for images are fixed wording, to be kept equal to the
// limits applied.
inline constexpr std::string_view TOO_MANY_DOCUMENTS = "Puoi caricare al massimo 5 documenti";
inline constexpr std::string_view DOCUMENT_TOO_LARGE = "Il file supera i 15 MB";
inline constexpr std::string_view DOCUMENT_NOT_BASE64 = "File non valido: il contenuto non è in Base64";
inline constexpr std::string_view DOCUMENT_NAME_MISSING = "Nome del file mancante";
inline constexpr std::string_view DOCUMENT_NOT_FOUND = "Documento non trovato";
inline constexpr std::string_view OBJECT_STORAGE_OFF = "Object storage non configurato";
inline constexpr std::string_view BAD_IMAGE_KIND = "Tipo di immagine non valido";
inline constexpr std::string_view ONLY_JPEG = "Sono accettate solo immagini JPEG";
inline constexpr std::string_view IMAGE_TOO_LARGE = "Immagine troppo grande (massimo 400 KB)";
inline constexpr std::string_view IMAGE_NOT_BASE64 = "Immagine non valida: il contenuto non è in Base64";
inline constexpr std::string_view UPLOAD_URL_INVALID = "Indirizzo di caricamento non valido o scaduto";
inline constexpr std::string_view IMAGE_NOT_FOUND = "Immagine non trovata";
// The usage text in service_options.h quotes this sentence for --no-places, so change both
// together.
inline constexpr std::string_view PLACES_OFF = "Places non configurato";
inline constexpr std::string_view PLACE_NOT_FOUND = "Indirizzo non trovato";
inline constexpr std::string_view DESIGN_NOT_FOUND = "Design non trovato";
inline constexpr std::string_view REQUEST_TOO_LARGE = "Richiesta troppo grande";
inline constexpr std::string_view INTERNAL_ERROR = "Errore interno del servizio";

}  // namespace lumaro::server::texts
