/*
 * Turns a request's JSON into records, checking the whole list in one pass so that a sender learns
 * of many errors at once. A body of the wrong shape or size is refused as a whole, under index -1.
 * Otherwise the small converters bring EANs and prices to text, and failures go through one local
 * function that counts them and caps the list. Any error empties the records at the end, so a
 * caller never gets part of a batch.
 */
#include "server/inbound_records.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "core/store/price.h"
#include "server/http_json.h"

namespace lumaro::server {
namespace json = boost::json;

namespace {

// An EAN may arrive as text or as a whole number, so 12345670 and " 12345670 " give the same
// result. Missing, negative, fractional and other values give an empty string, which the caller
// reports as a missing EAN.
std::string eanOf(const json::value* value) {
  if (!value) return {};
  if (value->is_string()) return std::string(store::trimWhitespace(value->get_string()));
  if (value->is_int64() && value->get_int64() >= 0) return std::to_string(value->get_int64());
  if (value->is_uint64()) return std::to_string(value->get_uint64());
  return {};
}

// Numbers become text so that they pass the same strict parser as price strings. No value means a
// type that can't be a price, such as null or a boolean, which differs from an empty text.
std::optional<std::string> priceText(const json::value& value) {
  if (value.is_string()) return std::string(value.get_string());
  if (value.is_int64()) return std::to_string(value.get_int64());
  if (value.is_double() && std::isfinite(value.get_double())) {
    char buffer[64];
    // Without a format, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 3.49 stays "3.49", without binary rounding digits.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.get_double());
    if (error == std::errc{}) return std::string(buffer, end);
  }
  return std::nullopt;
}

std::string priceProblem(std::string_view reason) {
  if (reason == store::PRICE_REASON_EMPTY) return "manca il prezzo (price)";
  if (reason == store::PRICE_REASON_NEGATIVE) return "il prezzo (price) è negativo";
  if (reason == store::PRICE_REASON_OUT_OF_RANGE) return "il prezzo (price) è troppo alto";
  return "il prezzo (price) non è leggibile";
}

}  // namespace

InboundRead readInboundRecords(const json::value& body, InboundKind kind) {
  InboundRead read;
  const json::array* items = body.if_array();
  if (const auto* object = body.if_object()) {
    const auto* member = object->if_contains("items");
    items = member ? member->if_array() : nullptr;
  }
  const auto refuse = [&](std::string message) {
    // The entry takes its copy of the message here, before the text is moved into read.message.
    read.errors.push_back(json::object{{"index", -1}, {"ean", nullptr}, {"field", "items"}, {"message", message}});
    read.errorCount = 1;
    read.message = std::move(message);
    return read;
  };
  if (!items) return refuse("Il corpo deve essere un elenco di record o un oggetto con items");
  if (items->empty()) return refuse("Nessun record ricevuto");
  if (items->size() > MAX_INBOUND_RECORDS) {
    return refuse("Troppi record: al massimo " + std::to_string(MAX_INBOUND_RECORDS) + " per richiesta");
  }

  for (std::size_t i = 0; i < items->size(); ++i) {
    const auto* record = (*items)[i].if_object();
    InboundRecord row{i, record ? eanOf(record->if_contains("ean")) : std::string(), {}, 0, {}};
    const auto problem = [&](std::string_view field, std::string message) {
      // The count goes up before the cap is tested, so errorCount stays exact when further entries
      // are dropped.
      if (++read.errorCount > MAX_REPORTED_ERRORS) return;
      read.errors.push_back(json::object{{"index", i},
                                         {"ean", row.ean.empty() ? json::value(nullptr) : json::value(row.ean)},
                                         {"field", field},
                                         {"message", message}});
    };
    if (!record) {
      problem("", "il record non è un oggetto");
      continue;
    }
    if (row.ean.empty()) problem("ean", "manca l'EAN (ean)");
    const auto* price = record->if_contains("price");
    // A missing price goes to the parser as empty text, while a value of an unusable type fails
    // without reaching it.
    const auto text = price ? priceText(*price) : std::optional<std::string>(std::string());
    const auto parsed = text ? store::parsePriceStrict(*text) : store::PriceParseResult::failure("malformed");
    if (parsed.ok) {
      row.cents = parsed.cents;
    } else {
      problem("price", priceProblem(parsed.reason));
    }
    if (kind == InboundKind::catalog) {
      const auto* name = record->if_contains("name");
      row.name = name && name->is_string() ? std::string(store::trimWhitespace(name->get_string())) : std::string();
      if (row.name.empty()) problem("name", "manca il nome (name)");
      if (const auto* section = record->if_contains("section"); section && !section->is_null()) {
        if (section->is_string()) {
          row.section = std::string(store::trimWhitespace(section->get_string()));
        } else {
          problem("section", "il reparto (section) deve essere un testo");
        }
      }
    }
    read.records.push_back(std::move(row));
  }
  if (!read.errors.empty()) {
    read.records.clear();
    const auto& first = read.errors.front().as_object();
    // The index was stored from an unsigned value, or as -1 by a refusal; to_number accepts either
    // kind of integer. With three errors the text reads like "items[4] (EAN 12345670): ... (e
    // altri 2 errori)".
    read.message = "items[" + std::to_string(first.at("index").to_number<std::int64_t>()) + "]";
    if (first.at("ean").is_string()) read.message += " (EAN " + std::string(first.at("ean").get_string()) + ")";
    read.message += ": " + std::string(first.at("message").get_string());
    if (read.errorCount > 1) read.message += " (e altri " + std::to_string(read.errorCount - 1) + " errori)";
  }
  return read;
}

}  // namespace lumaro::server
