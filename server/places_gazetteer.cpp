/*
 * Keeps the gazetteer as one table fixed at compile time and hands it out through a single
 * function as a read-only span. The table has internal linkage, so the span is the one way in and
 * no caller can add to it or change a row. Nothing is loaded, parsed or allocated at start-up, and
 * there is no order of calls to respect. The rows are plain data: folding accents, ranking and
 * building ids are left to whoever walks the span.
 */
#include "server/places_gazetteer.h"

#include <array>

namespace lumaro::server {
namespace {

constexpr std::array MUNICIPALITIES{
    // Piemonte, Valle d'Aosta
    Municipality{"Torino", "TO", "Piemonte", 45.0703, 7.6869},
    Municipality{"Vercelli", "VC", "Piemonte", 45.3203, 8.4186},
    Municipality{"Novara", "NO", "Piemonte", 45.4469, 8.6220},
    Municipality{"Cuneo", "CN", "Piemonte", 44.3845, 7.5427},
    Municipality{"Asti", "AT", "Piemonte", 44.9008, 8.2064},
    Municipality{"Alessandria", "AL", "Piemonte", 44.9131, 8.6150},
    Municipality{"Biella", "BI", "Piemonte", 45.5663, 8.0532},
    Municipality{"Verbania", "VB", "Piemonte", 45.9215, 8.5518},
    Municipality{"Aosta", "AO", "Valle d'Aosta", 45.7370, 7.3201},
    // Lombardia
    Municipality{"Milano", "MI", "Lombardia", 45.4642, 9.1900},
    Municipality{"Bergamo", "BG", "Lombardia", 45.6983, 9.6773},
    Municipality{"Brescia", "BS", "Lombardia", 45.5416, 10.2118},
    Municipality{"Como", "CO", "Lombardia", 45.8081, 9.0852},
    Municipality{"Cremona", "CR", "Lombardia", 45.1332, 10.0227},
    Municipality{"Lecco", "LC", "Lombardia", 45.8566, 9.3977},
    Municipality{"Lodi", "LO", "Lombardia", 45.3097, 9.5037},
    Municipality{"Mantova", "MN", "Lombardia", 45.1564, 10.7914},
    Municipality{"Monza", "MB", "Lombardia", 45.5845, 9.2744},
    Municipality{"Pavia", "PV", "Lombardia", 45.1847, 9.1582},
    Municipality{"Sondrio", "SO", "Lombardia", 46.1699, 9.8715},
    Municipality{"Varese", "VA", "Lombardia", 45.8206, 8.8251},
    Municipality{"Sesto San Giovanni", "MI", "Lombardia", 45.5340, 9.2310},
    Municipality{"Busto Arsizio", "VA", "Lombardia", 45.6120, 8.8518},
    // Trentino-Alto Adige
    Municipality{"Trento", "TN", "Trentino-Alto Adige", 46.0748, 11.1217},
    Municipality{"Bolzano", "BZ", "Trentino-Alto Adige", 46.4983, 11.3548},
    // Veneto
    Municipality{"Venezia", "VE", "Veneto", 45.4408, 12.3155},
    Municipality{"Verona", "VR", "Veneto", 45.4384, 10.9916},
    Municipality{"Padova", "PD", "Veneto", 45.4064, 11.8768},
    Municipality{"Vicenza", "VI", "Veneto", 45.5455, 11.5354},
    Municipality{"Treviso", "TV", "Veneto", 45.6669, 12.2430},
    Municipality{"Rovigo", "RO", "Veneto", 45.0705, 11.7900},
    Municipality{"Belluno", "BL", "Veneto", 46.1425, 12.2167},
    Municipality{"Mestre", "VE", "Veneto", 45.4906, 12.2428},
    // Friuli-Venezia Giulia
    Municipality{"Trieste", "TS", "Friuli-Venezia Giulia", 45.6495, 13.7768},
    Municipality{"Udine", "UD", "Friuli-Venezia Giulia", 46.0711, 13.2346},
    Municipality{"Pordenone", "PN", "Friuli-Venezia Giulia", 45.9564, 12.6615},
    Municipality{"Gorizia", "GO", "Friuli-Venezia Giulia", 45.9409, 13.6217},
    // Liguria
    Municipality{"Genova", "GE", "Liguria", 44.4056, 8.9463},
    Municipality{"La Spezia", "SP", "Liguria", 44.1025, 9.8241},
    Municipality{"Savona", "SV", "Liguria", 44.3091, 8.4772},
    Municipality{"Imperia", "IM", "Liguria", 43.8897, 8.0391},
    Municipality{"Sanremo", "IM", "Liguria", 43.8159, 7.7761},
    // Emilia-Romagna
    Municipality{"Bologna", "BO", "Emilia-Romagna", 44.4949, 11.3426},
    Municipality{"Modena", "MO", "Emilia-Romagna", 44.6471, 10.9252},
    Municipality{"Parma", "PR", "Emilia-Romagna", 44.8015, 10.3279},
    Municipality{"Reggio Emilia", "RE", "Emilia-Romagna", 44.6983, 10.6312},
    Municipality{"Piacenza", "PC", "Emilia-Romagna", 45.0526, 9.6930},
    Municipality{"Ferrara", "FE", "Emilia-Romagna", 44.8381, 11.6198},
    Municipality{"Ravenna", "RA", "Emilia-Romagna", 44.4184, 12.2035},
    Municipality{"Forlì", "FC", "Emilia-Romagna", 44.2227, 12.0407},
    Municipality{"Cesena", "FC", "Emilia-Romagna", 44.1391, 12.2431},
    Municipality{"Rimini", "RN", "Emilia-Romagna", 44.0678, 12.5695},
    Municipality{"Imola", "BO", "Emilia-Romagna", 44.3533, 11.7141},
    // Toscana
    Municipality{"Firenze", "FI", "Toscana", 43.7696, 11.2558},
    Municipality{"Pisa", "PI", "Toscana", 43.7228, 10.4017},
    Municipality{"Livorno", "LI", "Toscana", 43.5485, 10.3106},
    Municipality{"Lucca", "LU", "Toscana", 43.8429, 10.5027},
    Municipality{"Pistoia", "PT", "Toscana", 43.9336, 10.9173},
    Municipality{"Prato", "PO", "Toscana", 43.8777, 11.1022},
    Municipality{"Arezzo", "AR", "Toscana", 43.4633, 11.8796},
    Municipality{"Siena", "SI", "Toscana", 43.3188, 11.3308},
    Municipality{"Grosseto", "GR", "Toscana", 42.7635, 11.1124},
    Municipality{"Massa", "MS", "Toscana", 44.0354, 10.1395},
    Municipality{"Carrara", "MS", "Toscana", 44.0793, 10.0978},
    Municipality{"Viareggio", "LU", "Toscana", 43.8657, 10.2513},
    // Umbria
    Municipality{"Perugia", "PG", "Umbria", 43.1107, 12.3908},
    Municipality{"Terni", "TR", "Umbria", 42.5636, 12.6427},
    // Marche
    Municipality{"Ancona", "AN", "Marche", 43.6158, 13.5189},
    Municipality{"Pesaro", "PU", "Marche", 43.9100, 12.9133},
    Municipality{"Urbino", "PU", "Marche", 43.7262, 12.6365},
    Municipality{"Macerata", "MC", "Marche", 43.3007, 13.4531},
    Municipality{"Ascoli Piceno", "AP", "Marche", 42.8536, 13.5749},
    Municipality{"Fermo", "FM", "Marche", 43.1604, 13.7181},
    // Lazio
    Municipality{"Roma", "RM", "Lazio", 41.9028, 12.4964},
    Municipality{"Latina", "LT", "Lazio", 41.4676, 12.9037},
    Municipality{"Frosinone", "FR", "Lazio", 41.6396, 13.3511},
    Municipality{"Viterbo", "VT", "Lazio", 42.4207, 12.1077},
    Municipality{"Rieti", "RI", "Lazio", 42.4045, 12.8567},
    Municipality{"Fiumicino", "RM", "Lazio", 41.7710, 12.2279},
    // Abruzzo, Molise
    Municipality{"L'Aquila", "AQ", "Abruzzo", 42.3498, 13.3995},
    Municipality{"Pescara", "PE", "Abruzzo", 42.4618, 14.2161},
    Municipality{"Chieti", "CH", "Abruzzo", 42.3512, 14.1675},
    Municipality{"Teramo", "TE", "Abruzzo", 42.6589, 13.7044},
    Municipality{"Campobasso", "CB", "Molise", 41.5603, 14.6627},
    Municipality{"Isernia", "IS", "Molise", 41.5960, 14.2332},
    // Campania
    Municipality{"Napoli", "NA", "Campania", 40.8518, 14.2681},
    Municipality{"Salerno", "SA", "Campania", 40.6824, 14.7681},
    Municipality{"Caserta", "CE", "Campania", 41.0723, 14.3311},
    Municipality{"Avellino", "AV", "Campania", 40.9146, 14.7906},
    Municipality{"Benevento", "BN", "Campania", 41.1298, 14.7826},
    Municipality{"Torre del Greco", "NA", "Campania", 40.7887, 14.3686},
    // Puglia
    Municipality{"Bari", "BA", "Puglia", 41.1171, 16.8719},
    Municipality{"Lecce", "LE", "Puglia", 40.3515, 18.1750},
    Municipality{"Taranto", "TA", "Puglia", 40.4644, 17.2470},
    Municipality{"Foggia", "FG", "Puglia", 41.4622, 15.5446},
    Municipality{"Brindisi", "BR", "Puglia", 40.6327, 17.9418},
    Municipality{"Barletta", "BT", "Puglia", 41.3196, 16.2838},
    Municipality{"Andria", "BT", "Puglia", 41.2272, 16.2955},
    Municipality{"Trani", "BT", "Puglia", 41.2776, 16.4101},
    // Basilicata, Calabria
    Municipality{"Potenza", "PZ", "Basilicata", 40.6404, 15.8056},
    Municipality{"Matera", "MT", "Basilicata", 40.6664, 16.6043},
    Municipality{"Catanzaro", "CZ", "Calabria", 38.9098, 16.5877},
    Municipality{"Reggio Calabria", "RC", "Calabria", 38.1113, 15.6473},
    Municipality{"Cosenza", "CS", "Calabria", 39.2983, 16.2537},
    Municipality{"Crotone", "KR", "Calabria", 39.0808, 17.1271},
    Municipality{"Vibo Valentia", "VV", "Calabria", 38.6759, 16.1005},
    // Sicilia
    Municipality{"Palermo", "PA", "Sicilia", 38.1157, 13.3615},
    Municipality{"Catania", "CT", "Sicilia", 37.5079, 15.0830},
    Municipality{"Messina", "ME", "Sicilia", 38.1938, 15.5540},
    Municipality{"Siracusa", "SR", "Sicilia", 37.0755, 15.2866},
    Municipality{"Ragusa", "RG", "Sicilia", 36.9269, 14.7255},
    Municipality{"Trapani", "TP", "Sicilia", 38.0176, 12.5365},
    Municipality{"Agrigento", "AG", "Sicilia", 37.3111, 13.5765},
    Municipality{"Caltanissetta", "CL", "Sicilia", 37.4901, 14.0629},
    Municipality{"Enna", "EN", "Sicilia", 37.5670, 14.2790},
    // Sardegna
    Municipality{"Cagliari", "CA", "Sardegna", 39.2238, 9.1217},
    Municipality{"Sassari", "SS", "Sardegna", 40.7259, 8.5557},
    Municipality{"Nuoro", "NU", "Sardegna", 40.3209, 9.3307},
    Municipality{"Oristano", "OR", "Sardegna", 39.9062, 8.5884},
    Municipality{"Carbonia", "SU", "Sardegna", 39.1672, 8.5222},
    Municipality{"Olbia", "SS", "Sardegna", 40.9232, 9.4987},
};

}  // namespace

// The span points straight at the constant array, so a call copies nothing and the result stays
// valid for the whole run, as do the string views in it, which refer to string literals. Callers
// may keep the span, a row's address or a name without owning anything, and several threads may
// read at once because nothing here changes. Rows come in the order of the table, grouped by
// region and not sorted by name. A position in the span therefore shifts when a row is inserted
// before it, and should not be stored as a lasting reference to a town.
std::span<const Municipality> italianMunicipalities() { return MUNICIPALITIES; }

}  // namespace lumaro::server
