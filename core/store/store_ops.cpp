/*
 * Converts store operations between the StoreOp variant and JSON, and sorts their kinds into
 * groups. Each member type has a Codec with a read and a write; an operation's fields() tuple
 * tells readMembers and writeMembers which members to pass through them. Reading goes from
 * readStoreOps to readOne, which finds the kind in KINDS and calls the readOp made for that type,
 * and that ends with the price checks. Writing is templated on the writer, so one writeOp produces
 * both the tree and the text. Failures gain their path from the inside out, as each level returns.
 */
#include "core/store/store_ops.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <limits>
#include <type_traits>

#include "core/store/json_text_writer.h"
#include "core/store/json_value_builder.h"
#include "core/store/number_text.h"
#include "core/store/price.h"
#include "core/store/snapshot_emit.h"
#include "core/store/snapshot_members.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;

// Satisfied by a type with a static fields() that can be called without arguments. Such a type
// gets its Codec from the constrained specialization further down, which expects a tuple of
// entries with a `name` and a `member` pointer.
template <class T>
concept Described = requires { T::fields(); };

// Why a value could not be read: where below the member (".rep-1[4].id", or
// empty for the member itself) and what was wrong.
struct Failure {
  std::string path;
  std::string what;
  std::string italian;  // `what` in the users' words, for the service's answers

  // Leaves `path` alone: the level that fails sets the words, and the levels around it put their
  // own step in front of the path while returning.
  void is(std::string english, std::string inItalian) {
    what = std::move(english);
    italian = std::move(inItalian);
  }
};

// Has no general definition, so an operation member of a type without a specialization does not
// compile. A read that returns false has filled `failure` and may have left `out` half read;
// callers must then discard it.
template <class T>
struct Codec;

// ---- leaves ----

template <>
struct Codec<std::string> {
  // A number is refused here and not turned into its digits, so text members of an operation are
  // stricter than the same members in a stored snapshot.
  static bool read(const json::value& value, std::string& out, Failure& failure) {
    if (!value.is_string()) {
      failure.is("must be a string", "deve essere un testo");
      return false;
    }
    out = value.get_string();
    return true;
  }
  template <class W>
  static void write(W& out, const std::string& text) {
    out.string(text);
  }
};

template <>
struct Codec<std::int64_t> {
  // Accepts a whole number however the parser stored it: 5 and 5.0 both read as 5, while 5.5 is
  // refused. NaN fails the comparison with its own truncation and an infinity fails the range
  // test, so neither reaches the cast, which would be undefined for them.
  static bool read(const json::value& value, std::int64_t& out, Failure& failure) {
    if (const auto* integer = value.if_int64()) {
      out = *integer;
      return true;
    }
    if (const auto* unsignedInteger = value.if_uint64();
        unsignedInteger != nullptr && *unsignedInteger <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
      out = static_cast<std::int64_t>(*unsignedInteger);
      return true;
    }
    // 2^63 is the first double beyond int64; whole doubles below it convert exactly.
    if (const auto* number = value.if_double();
        number != nullptr && std::trunc(*number) == *number && std::abs(*number) < 9.2233720368547758e18) {
      out = static_cast<std::int64_t>(*number);
      return true;
    }
    failure.is("must be a whole number", "deve essere un numero intero");
    return false;
  }
  template <class W>
  static void write(W& out, std::int64_t number) {
    out.integer(number);
  }
};

template <>
struct Codec<json::object> {
  static bool read(const json::value& value, json::object& out, Failure& failure) {
    if (!value.is_object()) {
      failure.is("must be an object", "deve essere un oggetto");
      return false;
    }
    out = value.get_object();
    return true;
  }
  template <class W>
  static void write(W& out, const json::object& object) {
    out.beginObject();
    for (const auto& member : object) {
      out.key(member.key());
      out.value(member.value());
    }
    out.endObject();
  }
};

template <>
struct Codec<json::value> {
  static bool read(const json::value& value, json::value& out, Failure&) {
    out = value;
    return true;
  }
  template <class W>
  static void write(W& out, const json::value& value) {
    out.value(value);
  }
};

// A text member that may be absent, held in 16 bytes; null counts as absent.
template <>
struct Codec<OptionalText> {
  static bool read(const json::value& value, OptionalText& out, Failure& failure) {
    if (value.is_null()) {
      out = std::nullopt;
      return true;
    }
    // The text is read by the string codec first, so a wrong kind gives the same message as for a
    // required text.
    std::string text;
    if (!Codec<std::string>::read(value, text, failure)) return false;
    out = text;
    return true;
  }
  template <class W>
  static void write(W& out, const OptionalText& text) {
    out.string(*text);  // only called when present
  }
};

// An optional member sent as null counts as absent.
template <class T>
struct Codec<std::optional<T>> {
  static bool read(const json::value& value, std::optional<T>& out, Failure& failure) {
    if (value.is_null()) {
      out.reset();
      return true;
    }
    // The value is created before it is read, so after a failure the optional is still engaged and
    // holds whatever was read so far.
    return Codec<T>::read(value, out.emplace(), failure);
  }
  template <class W>
  static void write(W& out, const std::optional<T>& value) {
    Codec<T>::write(out, *value);  // only called when present
  }
};

// Absent, null (remove) or a text.
template <>
struct Codec<NullableText> {
  // Two levels keep three cases apart. Null sets the outer optional around an empty inner one, and
  // a text fills both; a member missing from the JSON never gets here, which leaves the outer one
  // as it was. write therefore looks only at the inner level, because writeMembers has already
  // skipped an empty outer one.
  static bool read(const json::value& value, NullableText& out, Failure& failure) {
    if (value.is_null()) {
      out.emplace(std::nullopt);
      return true;
    }
    return Codec<std::string>::read(value, out.emplace().emplace(), failure);
  }
  template <class W>
  static void write(W& out, const NullableText& value) {
    if (*value) {
      out.string(**value);
    } else {
      out.null();
    }
  }
};

// Sets the path itself because the fault lies one level below the value its callers are reading. A
// missing id, a numeric id and an empty text all give the same message.
bool needsId(const json::object& object, Failure& failure) {
  const auto* id = object.if_contains("id");
  if (id != nullptr && id->is_string() && !id->get_string().empty()) return true;
  failure.path = ".id";
  failure.is("must be a non-empty string", "deve essere un testo non vuoto");
  return false;
}

template <>
struct Codec<Product> {
  // The read itself refuses only a value that is no object or lacks a usable id. The other members
  // go to migrateProduct, which is given no Failure, so a fault in one of them is not reported
  // from here.
  static bool read(const json::value& value, Product& out, Failure& failure) {
    const auto* object = value.if_object();
    if (object == nullptr) {
      failure.is("must be an object", "deve essere un oggetto");
      return false;
    }
    if (!needsId(*object, failure)) return false;
    out = migrateProduct(*object, 0);  // the id is present, so no clock is needed
    return true;
  }
  template <class W>
  static void write(W& out, const Product& product) {
    emit::product(out, product);
  }
};

template <>
struct Codec<EslTag> {
  static bool read(const json::value& value, EslTag& out, Failure& failure) {
    const auto* object = value.if_object();
    if (object == nullptr) {
      failure.is("must be an object", "deve essere un oggetto");
      return false;
    }
    if (!needsId(*object, failure)) return false;
    out = eslTagFromJson(*object);
    return true;
  }
  template <class W>
  static void write(W& out, const EslTag& tag) {
    emit::eslTag(out, tag);
  }
};

template <>
struct Codec<Reparto> {
  static bool read(const json::value& value, Reparto& out, Failure& failure) {
    const auto* object = value.if_object();
    if (object == nullptr) {
      failure.is("must be an object", "deve essere un oggetto");
      return false;
    }
    // needsId is not used because an empty id is accepted for a department; only a missing id or
    // one of another kind is refused.
    const auto* id = object->if_contains("id");
    if (id == nullptr || !id->is_string()) {
      failure.path = ".id";
      failure.is("must be a string", "deve essere un testo");
      return false;
    }
    out = repartoFromJson(*object);
    return true;
  }
  template <class W>
  static void write(W& out, const Reparto& reparto) {
    emit::reparto(out, reparto);
  }
};

// Items held shared (so a batch of whole items stays small): read as the
// item, then shared.
template <class T>
struct Codec<std::shared_ptr<const T>> {
  static bool read(const json::value& value, std::shared_ptr<const T>& out, Failure& failure) {
    // The item is filled while it is still a local and mutable object; once shared it is const.
    // `out` is assigned only after a successful read, so a failure leaves it as it was.
    T item;
    if (!Codec<T>::read(value, item, failure)) return false;
    out = std::make_shared<const T>(std::move(item));
    return true;
  }
  template <class W>
  static void write(W& out, const std::shared_ptr<const T>& item) {
    // Dereferences without a test, so an operation that is to be written must not hold a null
    // item.
    Codec<T>::write(out, *item);
  }
};

// A plan is held shared as well, but planFromJson and emit::plan do the conversion, so a value
// that is an object is not refused by this codec itself.
template <>
struct Codec<plan::StorePlanPtr> {
  static bool read(const json::value& value, plan::StorePlanPtr& out, Failure& failure) {
    if (!value.is_object()) {
      failure.is("must be an object", "deve essere un oggetto");
      return false;
    }
    out = std::make_shared<const plan::StorePlan>(plan::planFromJson(value));
    return true;
  }
  template <class W>
  static void write(W& out, const plan::StorePlanPtr& storePlan) {
    emit::plan(out, storePlan);
  }
};

std::string indexPath(std::size_t index) { return "[" + std::to_string(index) + "]"; }

template <class T>
struct Codec<std::vector<T>> {
  static bool read(const json::value& value, std::vector<T>& out, Failure& failure) {
    const auto* array = value.if_array();
    if (array == nullptr) {
      failure.is("must be an array", "deve essere un elenco");
      return false;
    }
    out.clear();
    out.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
      // Each item is read in place at the end of the vector. When item 4 fails with the path
      // ".id", the path becomes "[4].id" and reading stops, with the half-read item still in
      // `out`.
      if (!Codec<T>::read((*array)[i], out.emplace_back(), failure)) {
        failure.path = indexPath(i) + failure.path;
        return false;
      }
    }
    return true;
  }
  template <class W>
  static void write(W& out, const std::vector<T>& items) {
    out.beginArray();
    for (const auto& item : items) Codec<T>::write(out, item);
    out.endArray();
  }
};

template <>
struct Codec<ProductsByReparto> {
  // The department is put in front of the path its list has already built: "[4].id" under "rep-1"
  // becomes ".rep-1[4].id". A list is shared and stored only once all of its products have been
  // read.
  static bool read(const json::value& value, ProductsByReparto& out, Failure& failure) {
    const auto* object = value.if_object();
    if (object == nullptr) {
      failure.is("must be an object", "deve essere un oggetto");
      return false;
    }
    out.clear();
    out.reserve(object->size());
    for (const auto& member : *object) {
      ProductList products;
      if (!Codec<ProductList>::read(member.value(), products, failure)) {
        failure.path = "." + std::string(member.key()) + failure.path;
        return false;
      }
      out.insertOrAssign(member.key(), std::make_shared<const ProductList>(std::move(products)));
    }
    return true;
  }
  template <class W>
  static void write(W& out, const ProductsByReparto& map) {
    out.beginObject();
    for (const auto& [repartoId, list] : map) {
      out.key(repartoId);
      emit::productList(out, list);
    }
    out.endObject();
  }
};

// ---- import rows ----

// A required text member (`required`) or an optional one that stays empty when absent.
bool readRowText(const json::object& row, std::string_view name, bool required, std::string& out, Failure& failure) {
  const auto* value = row.if_contains(name);
  // An absent required member gives "needs ean" with no path, since the fault is the row's. A
  // required member that is null passes this test and fails the next one, as ".ean" with "must be
  // a string". An optional member that is absent or null leaves `out` untouched.
  if (value == nullptr || (!required && value->is_null())) {
    if (!required) return true;
    failure.is("needs " + std::string(name), "manca " + std::string(name));
    return false;
  }
  if (!value->is_string()) {
    failure.path = "." + std::string(name);
    failure.is("must be a string", "deve essere un testo");
    return false;
  }
  out = value->get_string();
  return true;
}

template <>
struct Codec<import::ProductImportRow> {
  static bool read(const json::value& value, import::ProductImportRow& out, Failure& failure) {
    const auto* row = value.if_object();
    if (row == nullptr) {
      failure.is("must be an object", "deve essere un oggetto");
      return false;
    }
    // The chain stops at the first member that fails, so `failure` describes that one and is not
    // overwritten by later members. The order here thus decides which of several faults is
    // reported.
    const bool texts = readRowText(*row, "ean", true, out.ean, failure) &&
                       readRowText(*row, "name", true, out.name, failure) &&
                       readRowText(*row, "price", true, out.price, failure) &&
                       readRowText(*row, "brand", false, out.brand, failure) &&
                       readRowText(*row, "internalCode", false, out.internalCode, failure) &&
                       readRowText(*row, "imageUrl", false, out.imageUrl, failure) &&
                       readRowText(*row, "repartoLabel", false, out.repartoLabel, failure) &&
                       readRowText(*row, "eslCode", false, out.eslCode, failure) &&
                       readRowText(*row, "tagDeviceType", false, out.tagDeviceType, failure);
    if (!texts) return false;
    const auto* attributes = row->if_contains("attributes");
    if (attributes == nullptr || attributes->is_null()) return true;
    if (!attributes->is_object()) {
      failure.path = ".attributes";
      failure.is("must be an object", "deve essere un oggetto");
      return false;
    }
    for (const auto& member : attributes->get_object()) {
      if (!member.value().is_string()) {
        failure.path = ".attributes." + std::string(member.key());
        failure.is("must be a string", "deve essere un testo");
        return false;
      }
      // Entries are appended and the list is not cleared first, so `out` has to be a fresh row, as
      // it is when the vector codec reads rows.
      out.attributes.emplace_back(member.key(), member.value().get_string());
    }
    return true;
  }
  template <class W>
  static void write(W& out, const import::ProductImportRow& row) {
    // An empty text is left out, and reading a row without that member gives an empty text again,
    // so the round trip keeps it. The required members are written even when empty, because a row
    // without them would be refused.
    const auto optional = [&out](std::string_view name, const std::string& text) {
      if (text.empty()) return;
      out.key(name);
      out.string(text);
    };
    out.beginObject();
    out.key("ean");
    out.string(row.ean);
    out.key("name");
    out.string(row.name);
    out.key("price");
    out.string(row.price);
    optional("brand", row.brand);
    optional("internalCode", row.internalCode);
    optional("imageUrl", row.imageUrl);
    optional("repartoLabel", row.repartoLabel);
    if (!row.attributes.empty()) {
      out.key("attributes");
      out.beginObject();
      for (const auto& [key, text] : row.attributes) {
        out.key(key);
        out.string(text);
      }
      out.endObject();
    }
    optional("eslCode", row.eslCode);
    optional("tagDeviceType", row.tagDeviceType);
    out.endObject();
  }
};

template <>
struct Codec<import::TagImportRow> {
  static bool read(const json::value& value, import::TagImportRow& out, Failure& failure) {
    const auto* row = value.if_object();
    if (row == nullptr) {
      failure.is("must be an object", "deve essere un oggetto");
      return false;
    }
    return readRowText(*row, "eslCode", true, out.eslCode, failure) &&
           readRowText(*row, "tagType", true, out.tagType, failure);
  }
  template <class W>
  static void write(W& out, const import::TagImportRow& row) {
    out.beginObject();
    out.key("eslCode");
    out.string(row.eslCode);
    out.key("tagType");
    out.string(row.tagType);
    out.endObject();
  }
};

// ---- described structs ----

template <class T>
inline constexpr bool IS_OPTIONAL = false;
// IS_OPTIONAL decides by type whether a member may be missing when reading, and isPresent decides
// by value whether it is written. A new optional type needs both: without the first its absence is
// refused, without the second it is written even when empty.
template <class T>
inline constexpr bool IS_OPTIONAL<std::optional<T>> = true;
template <>
inline constexpr bool IS_OPTIONAL<OptionalText> = true;

// Other types count as present whatever they hold. An empty list is therefore written as [], which
// it must be, because reading refuses an operation that lacks a required member.
template <class T>
bool isPresent(const T&) {
  return true;
}
template <class T>
bool isPresent(const std::optional<T>& value) {
  return value.has_value();
}
inline bool isPresent(const OptionalText& value) { return value.has_value(); }

template <class T>
bool readMembers(const json::object& object, T& out, Failure& failure) {
  // Unpacks the fields() tuple and reads the members in its order, stopping at the first failure.
  // Members of the object that no field names are ignored, which is also how "op" itself passes
  // through.
  return std::apply(
      [&](const auto&... field) {
        const auto readOne = [&](const auto& described) {
          using Member = std::remove_cvref_t<decltype(out.*(described.member))>;
          const auto* value = object.if_contains(described.name);
          if (value == nullptr) {
            // The path stays empty here: the member does not exist, so the message names it and
            // the path, once the outer levels add to it, points at the object that lacks it.
            if (!IS_OPTIONAL<Member>) {
              failure.is("needs " + std::string(described.name), "manca " + std::string(described.name));
              return false;
            }
            return true;
          }
          if (!Codec<Member>::read(*value, out.*(described.member), failure)) {
            failure.path = "." + std::string(described.name) + failure.path;
            return false;
          }
          return true;
        };
        (void)readOne;  // unused by kinds without members
        // For a kind without members the fold is over nothing and gives true, so the operation
        // reads as complete.
        return (readOne(field) && ...);
      },
      T::fields());
}

template <class W, class T>
void writeMembers(W& out, const T& value) {
  std::apply(
      [&](const auto&... field) {
        // Members are written in fields() order, which fixes their order in the output. An absent
        // optional leaves no key at all, and so reads back as absent and not as null.
        const auto writeOne = [&](const auto& described) {
          const auto& member = value.*(described.member);
          if (!isPresent(member)) return;
          out.key(described.name);
          Codec<std::remove_cvref_t<decltype(member)>>::write(out, member);
        };
        (void)writeOne;
        (writeOne(field), ...);
      },
      T::fields());
}

// Writes the braces around the members itself. It serves structs nested inside operations; an
// operation at the top is written by writeOp, which needs "op" in the same object.
template <Described T>
struct Codec<T> {
  static bool read(const json::value& value, T& out, Failure& failure) {
    const auto* object = value.if_object();
    if (object == nullptr) {
      failure.is("must be an object", "deve essere un oggetto");
      return false;
    }
    return readMembers(*object, out, failure);
  }
  template <class W>
  static void write(W& out, const T& value) {
    out.beginObject();
    writeMembers(out, value);
    out.endObject();
  }
};

// ---- the batch ----

// ---- prices that cannot exist ----

constexpr std::string_view NOT_A_PRICE = "must be a price from 0 to 999.999.999,99 €";

// A price text that reads as negative or beyond MAX_PRICE_CENTS; other texts
// (blank, malformed) are left to the views, which show them as they are.
bool isImpossiblePrice(std::string_view text) {
  const auto parsed = parsePriceStrict(text);
  return !parsed.ok && (parsed.reason == PRICE_REASON_NEGATIVE || parsed.reason == PRICE_REASON_OUT_OF_RANGE);
}

bool checkPriceTexts(std::string_view member, std::initializer_list<std::pair<std::string_view, std::string_view>> prices,
                     Failure& failure) {
  // Stops at the first impossible price in the order given. A bad original price in a patch gives
  // the path ".patch.priceOriginal".
  for (const auto& [name, text] : prices) {
    if (!isImpossiblePrice(text)) continue;
    failure.path = "." + std::string(member) + "." + std::string(name);
    failure.is(std::string(NOT_A_PRICE), "deve essere un prezzo da 0 a 999.999.999,99 €");
    return false;
  }
  return true;
}

// The answer for operations that carry no price to check. The plain overloads below are preferred
// for their own types, so a further operation with prices needs an overload of its own, or its
// prices pass unchecked.
template <class Op>
bool checkPrices(const Op&, Failure&) {
  return true;
}

// Both ends are allowed: 0 and MAX_PRICE_CENTS pass, -1 and MAX_PRICE_CENTS + 1 do not. Fractions
// never get here, since the integer codec has already refused them.
bool checkPrices(const ops::EnqueuePrice& op, Failure& failure) {
  if (op.cents >= 0 && op.cents <= MAX_PRICE_CENTS) return true;
  failure.path = ".cents";
  failure.is("must be whole cents from 0 to " + std::to_string(MAX_PRICE_CENTS),
             "deve essere un numero intero di centesimi da 0 a " + std::to_string(MAX_PRICE_CENTS));
  return false;
}

bool checkPrices(const ops::PatchProduct& op, Failure& failure) {
  const auto text = [&](std::string_view name) {
    // A patch is kept as a raw object, so its prices have not been through a codec yet. A member
    // that is missing, or that textOf cannot read, counts as an empty text here and is not a
    // failure of its own.
    const auto* value = op.patch.if_contains(name);
    return value != nullptr ? textOf(value).value_or("") : std::string();
  };
  // The strings made by `text` live until the end of this statement, which is as long as the views
  // in the list need them. Keeping the list in a variable for a later call would leave those views
  // dangling.
  return checkPriceTexts("patch", {{"price", text("price")}, {"priceOriginal", text("priceOriginal")}}, failure);
}

bool checkPrices(const ops::AddProduct& op, Failure& failure) {
  return checkPriceTexts(
      "product", {{"price", op.product->price.value_or("")}, {"priceOriginal", op.product->priceOriginal.value_or("")}},
      failure);
}

template <class Op>
bool readOp(const json::object& object, StoreOp& out, Failure& failure) {
  // The operation is built aside and moved into `out` only when both steps succeed. The members
  // must come first, because checkPrices looks at their values.
  Op op;
  if (!readMembers(object, op, failure) || !checkPrices(op, failure)) return false;
  out = std::move(op);
  return true;
}

using OpReader = bool (*)(const json::object&, StoreOp&, Failure&);

// Joins a kind known only at run time to the reader compiled for its type. The functions share one
// signature, which is why they deliver a StoreOp and not their own type.
struct KindEntry {
  std::string_view kind;
  OpReader read;
};

template <std::size_t... I>
constexpr std::array<KindEntry, sizeof...(I)> kindTable(std::index_sequence<I...>) {
  // Expands to one entry for each alternative of StoreOp, in the variant's order. A new
  // alternative is thus readable without a change here, provided that it has KIND and fields().
  return {KindEntry{std::variant_alternative_t<I, StoreOp>::KIND, &readOp<std::variant_alternative_t<I, StoreOp>>}...};
}

constexpr auto KINDS = kindTable(std::make_index_sequence<std::variant_size_v<StoreOp>>());

// Why one operation could not be read, in English and in Italian; neither
// has an index prefix.
struct OpProblem {
  std::string english;
  std::string italian;
};

std::optional<OpProblem> readOne(const json::value& value, StoreOp& out) {
  const auto* object = value.if_object();
  if (object == nullptr) return OpProblem{"expected an object", "atteso un oggetto"};
  const auto* kind = object->if_contains("op");
  if (kind == nullptr) return OpProblem{"missing op", "manca op"};
  if (!kind->is_string()) return OpProblem{"op must be a string", "op deve essere un testo"};
  const std::string_view name = kind->get_string();
  // A plain search is enough for the 22 kinds in the table. The comparison is exact, including
  // case.
  const auto entry = std::find_if(KINDS.begin(), KINDS.end(), [&](const KindEntry& e) { return e.kind == name; });
  if (entry == KINDS.end()) {
    return OpProblem{"unknown operation \"" + std::string(name) + "\"", "operazione sconosciuta \"" + std::string(name) + "\""};
  }
  Failure failure;
  if (entry->read(*object, out, failure)) return std::nullopt;
  std::string where(name);
  where += ": ";
  // Drops the leading dot, so that ".patch.price" reads as "patch.price" after the kind and the
  // colon. With an empty path the message follows the colon directly, as in "needs patch". Both
  // languages share this prefix, and only the words after it differ.
  if (!failure.path.empty()) where += failure.path.substr(failure.path.front() == '.' ? 1 : 0) + " ";
  return OpProblem{where + failure.what, where + failure.italian};
}

}  // namespace

// The view refers to the static KIND of the type and not to `op`, so it stays valid after the
// operation is gone.
std::string_view storeOpKind(const StoreOp& op) {
  return std::visit([](const auto& alternative) { return std::decay_t<decltype(alternative)>::KIND; }, op);
}

namespace {

template <class W>
void writeOp(W& out, const StoreOp& op) {
  std::visit(
      [&out](const auto& alternative) {
        using Op = std::decay_t<decltype(alternative)>;
        // "op" goes first, in the same object as the members. That is why writeMembers is called
        // directly: the codec for described structs would open a second object inside this one.
        out.beginObject();
        out.key("op");
        out.string(Op::KIND);
        writeMembers(out, alternative);
        out.endObject();
      },
      op);
}

}  // namespace

boost::json::value storeOpToJson(const StoreOp& op) {
  JsonValueBuilder out;
  writeOp(out, op);
  return out.release();
}

// Uses the same writeOp as storeOpToJson, so the two forms agree in members and order; this one
// needs no JSON tree for the operation.
std::string storeOpToText(const StoreOp& op) {
  std::string text;
  JsonTextWriter out(text);
  writeOp(out, op);
  return text;
}

std::string storeOpsToText(std::span<const StoreOp> ops) {
  std::string text;
  JsonTextWriter out(text);
  out.beginArray();
  // The operations go straight into the one text, one after another, where storeOpsToJson builds a
  // tree for each.
  for (const auto& op : ops) writeOp(out, op);
  out.endArray();
  return text;
}

boost::json::value storeOpsToJson(std::span<const StoreOp> ops) {
  json::array out;
  out.reserve(ops.size());
  for (const auto& op : ops) out.push_back(storeOpToJson(op));
  return out;
}

// All or nothing: a single unreadable operation empties the result, so a caller never receives
// part of a batch. If the third one fails, both messages begin with "ops[2]: ". An empty array is
// a valid batch and gives no operations and no error.
StoreOpsReadResult readStoreOps(const boost::json::value& batch) {
  StoreOpsReadResult result;
  const auto* array = batch.if_array();
  if (array == nullptr) {
    result.error = "ops: expected an array of operations";
    result.reason = "ops: atteso un elenco di operazioni";
    return result;
  }
  result.ops.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    // A new StoreOp for each turn, since the previous one has been moved from.
    StoreOp op;
    if (auto problem = readOne((*array)[i], op)) {
      result.ops.clear();
      result.error = "ops" + indexPath(i) + ": " + problem->english;
      result.reason = "ops" + indexPath(i) + ": " + problem->italian;
      return result;
    }
    result.ops.push_back(std::move(op));
  }
  return result;
}

// Gives one operation or an error, never both. The messages carry no "ops[i]" prefix, as there is
// no batch to point into.
StoreOpsReadResult readStoreOp(const boost::json::value& value) {
  StoreOpsReadResult result;
  StoreOp op;
  if (auto problem = readOne(value, op)) {
    result.error = std::move(problem->english);
    result.reason = std::move(problem->italian);
  } else {
    result.ops.push_back(std::move(op));
  }
  return result;
}

namespace {

template <class Row, class Read>
Read readRows(const json::value& value) {
  Read read;
  Failure failure;
  // The path follows "rows" without a space and the words follow the path: "rows[4].ean must be a
  // string", "rows[4] needs ean", or "rows must be an array" when the value is none. Rows read
  // before the failure are dropped, and only the English words are used.
  if (!Codec<std::vector<Row>>::read(value, read.rows, failure)) {
    read.rows.clear();
    read.error = "rows" + failure.path + " " + failure.what;
  }
  return read;
}

}  // namespace

ProductImportRowsRead readProductImportRows(const boost::json::value& rows) {
  return readRows<import::ProductImportRow, ProductImportRowsRead>(rows);
}

TagImportRowsRead readTagImportRows(const boost::json::value& rows) {
  return readRows<import::TagImportRow, TagImportRowsRead>(rows);
}

// ---- kinds ----

constinit const std::array<std::string_view, 24> STORE_LIVE_KINDS = [] {
  std::array<std::string_view, 24> kinds{};
  // Two places are kept for kinds that are not StoreOp alternatives, so 22 + 2 must be 24. Adding
  // an operation stops the build here until the array's size is raised as well, in its declaration
  // and in this function.
  static_assert(KINDS.size() + 2 == kinds.size());
  std::transform(KINDS.begin(), KINDS.end(), kinds.begin(), [](const KindEntry& entry) { return entry.kind; });
  kinds[KINDS.size()] = PUT_KIND;
  kinds[KINDS.size() + 1] = INTEGRATION_PRICES_PENDING_KIND;
  return kinds;
}();

bool isStoreLiveKind(std::string_view kind) {
  return std::find(STORE_LIVE_KINDS.begin(), STORE_LIVE_KINDS.end(), kind) != STORE_LIVE_KINDS.end();
}

namespace {

template <class... Op>
bool isOneOf(std::string_view kind) {
  // True when the kind equals the KIND of at least one listed type. Naming types instead of texts
  // means that a renamed KIND is followed in every group below.
  return ((kind == Op::KIND) || ...);
}

}  // namespace

// A new operation belongs to none of these groups until it is listed in one. EnqueuePrice and
// PatchProduct, for example, are in no group here, so callers must expect a live kind for which
// all the group tests are false.
bool isCatalogKind(std::string_view kind) {
  return isOneOf<ops::AddProduct, ops::DeleteProduct, ops::MoveProductToReparto, ops::ImportProductsCatalog,
                 ops::ReplaceProductCatalog, ops::ClearAllProducts>(kind);
}

bool isTagKind(std::string_view kind) {
  return isOneOf<ops::AddEslTag, ops::UpdateEslTag, ops::AssignEslTag, ops::UnassignEslTag, ops::DeleteEslTag,
                 ops::DeleteEslTags, ops::UpsertProductDevice, ops::ImportEslTags>(kind);
}

bool isPlanKind(std::string_view kind) { return isOneOf<ops::ReplacePlan>(kind); }

bool isRepartoKind(std::string_view kind) { return isOneOf<ops::AddReparto, ops::UpdateReparto, ops::DeleteReparto>(kind); }

bool isStoreInfoKind(std::string_view kind) { return isOneOf<ops::UpdateStoreInfo>(kind); }

bool isIntegrationPricesPendingKind(std::string_view kind) { return kind == INTEGRATION_PRICES_PENDING_KIND; }

// One matching kind is enough, whatever else the list holds; an empty list gives false.
bool hasIntegrationPricesPending(std::span<const std::string> kinds) {
  return std::any_of(kinds.begin(), kinds.end(), [](const std::string& kind) { return isIntegrationPricesPendingKind(kind); });
}

// Looks at the type held and not at its contents, so an import without rows counts too. Only the
// two imports qualify: ReplaceProductCatalog does not, and an empty batch gives false.
bool opsNeedServerResync(std::span<const StoreOp> ops) {
  return std::any_of(ops.begin(), ops.end(), [](const StoreOp& op) {
    return std::holds_alternative<ops::ImportProductsCatalog>(op) || std::holds_alternative<ops::ImportEslTags>(op);
  });
}

}  // namespace lumaro::store
