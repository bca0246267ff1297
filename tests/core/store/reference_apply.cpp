/*
 * Applies store operations to a snapshot in the plainest way, with vectors and linear searches, to
 * serve as a reference result. applyOps copies the departments, labels and queue into a
 * PlainStore, lets std::visit pick the handler for each operation in turn, and then builds a new
 * snapshot from the lists. Later operations see the effect of earlier ones, so their order
 * matters. Products stay shared with the input through their pointers, so a handler replaces a
 * product instead of changing it. An operation without a handler throws.
 */
#include "reference_apply.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/protocol/iso8601.h"
#include "core/store/apply_ops.h"

namespace lumaro::store::reference {
namespace {

struct Department {
  std::string id;
  std::vector<ProductPtr> products;
};

struct Found {
  // Both members are indexes, valid until a department or product is added or removed.
  std::size_t department;
  std::size_t position;
};

// The store as plain lists, changed one operation at a time.
class PlainStore {
 public:
  explicit PlainStore(const StoreSnapshot& snapshot) {
    if (snapshot.productsByReparto) {
      for (const auto& [id, list] : *snapshot.productsByReparto) {
        // A null product list becomes an empty department, so the department itself is not lost.
        departments_.push_back(Department{id, list ? *list : ProductList{}});
      }
    }
    if (snapshot.eslTags) tags_ = *snapshot.eslTags;
    if (snapshot.enqueuedPrices) queue_ = snapshot.enqueuedPrices->entries();
  }

  void operator()(const ops::PatchProduct& op) {
    const auto found = findProduct(op.productId, op.repartoId);
    if (!found) return;
    ProductPtr& slot = departments_[found->department].products[found->position];
    // The product may be shared with the input snapshot. The patch goes to a copy, which then
    // takes the same slot, so the input and the product's position stay as they were.
    auto changed = std::make_shared<Product>(*slot);
    applyProductPatch(*changed, op.patch);
    slot = std::move(changed);
  }

  void operator()(const ops::EnqueuePrice& op) {
    for (auto& [id, cents] : queue_) {
      if (id == op.productId) {
        // A price queued again changes in place: with p1 then p2 queued, a new price for p1 leaves
        // p1 first.
        cents = op.cents;
        return;
      }
    }
    queue_.emplace_back(op.productId, op.cents);
  }

  void operator()(const ops::DequeuePrice& op) { dequeue(op.productId); }

  void operator()(const ops::AddProduct& op) {
    // The id is looked up in all departments. A duplicate is dropped before departmentNamed runs,
    // so it cannot create an empty department.
    if (findProduct(op.product->id, std::nullopt)) return;
    departmentNamed(op.repartoId).products.push_back(op.product);
  }

  void operator()(const ops::DeleteProduct& op) {
    if (const auto found = findProduct(op.productId, op.repartoId)) {
      auto& products = departments_[found->department].products;
      products.erase(products.begin() + static_cast<std::ptrdiff_t>(found->position));
      for (EslTag& tag : tags_) {
        // The labels are freed just when the product was found, whereas the dequeue below runs in
        // either case.
        if (tag.productId == op.productId) unbind(tag);
      }
    }
    dequeue(op.productId);
  }

  void operator()(const ops::MoveProductToReparto& op) {
    const auto found = findProduct(op.productId, op.fromRepartoId);
    // The target is compared with the department where the product was found, not with the one the
    // operation names. Without this check, a move within one department would push the product to
    // its end.
    if (!found || departments_[found->department].id == op.toRepartoId) return;
    auto& from = departments_[found->department].products;
    // The pointer is copied before the erase destroys its slot. The erase must also come before
    // departmentNamed, which may add a department and so invalidate the reference in from.
    const ProductPtr moved = from[found->position];
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(found->position));
    departmentNamed(op.toRepartoId).products.push_back(moved);
  }

  void operator()(const ops::ClearAllProducts&) {
    // The departments go too, not just their products; labels stay but lose their product.
    departments_.clear();
    for (EslTag& tag : tags_) {
      if (tag.productId) unbind(tag);
    }
    queue_.clear();
  }

  void operator()(const ops::UnassignEslTag& op) {
    for (EslTag& tag : tags_) {
      if (tag.id == op.tagId) unbind(tag);
    }
  }

  void operator()(const ops::DeleteEslTag& op) {
    std::erase_if(tags_, [&op](const EslTag& tag) { return tag.id == op.tagId; });
  }

  // Overload resolution prefers the exact handlers above, so this template takes the remaining
  // operation types. It lets std::visit compile for every alternative and turns an unsupported one
  // into an exception instead of a silent skip.
  template <class Other>
  void operator()(const Other&) {
    throw std::invalid_argument("the reference applier does not know the operation " + std::string(Other::KIND));
  }

  StoreSnapshot result(const StoreSnapshot& input, std::int64_t nowMs) const {
    // Starting from a copy carries over the fields that no handler touches.
    StoreSnapshot out = input;
    auto catalogue = std::make_shared<ProductsByReparto>();
    for (const Department& department : departments_) {
      catalogue->insertOrAssign(department.id, std::make_shared<const ProductList>(department.products));
    }
    out.productsByReparto = std::move(catalogue);
    out.eslTags = std::make_shared<const std::vector<EslTag>>(tags_);
    auto queue = std::make_shared<EnqueuedPrices>();
    for (const auto& [id, cents] : queue_) queue->insertOrAssign(id, cents);
    // An empty queue is stored as null, while the catalogue and labels are set even when empty.
    out.enqueuedPrices = queue->empty() ? nullptr : std::move(queue);
    // The time is set even when no operation changed anything.
    out.updatedAt = protocol::formatIso8601(nowMs);
    return out;
  }

 private:
  // The first product with the id in the hinted department, else the first in any department.
  std::optional<Found> findProduct(std::string_view id, const std::optional<std::string>& hint) const {
    for (std::size_t d = 0; d < departments_.size(); ++d) {
      if (!hint || departments_[d].id != *hint) continue;
      if (const auto found = findIn(d, id)) return found;
    }
    // The hint is a preference: a product that has moved elsewhere is still found. Without a hint,
    // the first loop has already searched everything.
    for (std::size_t d = 0; d < departments_.size(); ++d) {
      if (const auto found = findIn(d, id)) return found;
    }
    return std::nullopt;
  }

  std::optional<Found> findIn(std::size_t department, std::string_view id) const {
    const auto& products = departments_[department].products;
    for (std::size_t p = 0; p < products.size(); ++p) {
      if (products[p]->id == id) return Found{department, p};
    }
    return std::nullopt;
  }

  // A missing department is added last.
  Department& departmentNamed(std::string_view id) {
    for (Department& department : departments_) {
      if (department.id == id) return department;
    }
    // The returned reference holds until the next department is added, as the vector may then move
    // its elements.
    return departments_.emplace_back(Department{std::string(id), {}});
  }

  void dequeue(std::string_view productId) {
    std::erase_if(queue_, [productId](const auto& entry) { return entry.first == productId; });
  }

  // A freed label is written with a null product, whatever was stored under that name.
  static void unbind(EslTag& tag) {
    tag.productId.reset();
    // stable_erase keeps the other keys in their order; a plain erase may move the last key into
    // the gap.
    tag.extra.stable_erase("productId");
  }

  std::vector<Department> departments_;
  std::vector<EslTag> tags_;
  // A vector of pairs keeps the order in which prices were queued.
  std::vector<std::pair<std::string, QueuedCents>> queue_;
};

}  // namespace

StoreSnapshot applyOps(const StoreSnapshot& snapshot, std::span<const StoreOp> ops, std::int64_t nowMs) {
  PlainStore store(snapshot);
  for (const StoreOp& op : ops) std::visit(store, op);
  return store.result(snapshot, nowMs);
}

}  // namespace lumaro::store::reference
