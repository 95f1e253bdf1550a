#pragma once

// State cells: named shared values computed on first use, watched by screens and by other cells,
// and recomputed after they are invalidated. See docs/architecture.md for the rules and an example.

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cells/async_value.h"

namespace zuvo::cells {

class Scope;
class Ref;

// Whether a cell's value stays for the whole run or goes when nothing watches it any more.
enum class Lifetime { keepAlive, autoDispose };

namespace detail {

struct Element;

// Hashing of family arguments: std::hash, plus pairs and tuples of hashable parts.
template <class T>
struct ArgHash {
    size_t operator()(const T& v) const { return std::hash<T>{}(v); }
};
template <class A, class B>
struct ArgHash<std::pair<A, B>> {
    size_t operator()(const std::pair<A, B>& p) const {
        return ArgHash<A>{}(p.first) * 31u + ArgHash<B>{}(p.second);
    }
};

// The argument of a family member, with its type erased but its equality kept.
struct ArgKey {
    std::any value;
    size_t hash = 0;
    bool (*equals)(const std::any&, const std::any&) = nullptr;

    template <class A>
    static ArgKey of(A arg) {
        ArgKey k;
        k.hash = ArgHash<A>{}(arg);
        k.value = std::move(arg);
        k.equals = [](const std::any& x, const std::any& y) {
            return std::any_cast<const A&>(x) == std::any_cast<const A&>(y);
        };
        return k;
    }
    bool operator==(const ArgKey& o) const {
        if (!equals && !o.equals) {
            return true;
        }
        return equals == o.equals && hash == o.hash && equals(value, o.value);
    }
};

class DefinitionBase {
  public:
    DefinitionBase(std::string name, Lifetime lifetime)
        : name_(std::move(name)), lifetime_(lifetime) {}
    DefinitionBase(const DefinitionBase&) = delete;
    DefinitionBase& operator=(const DefinitionBase&) = delete;
    virtual ~DefinitionBase() = default;

    const std::string& name() const { return name_; }
    Lifetime lifetime() const { return lifetime_; }
    // Computes the element's value (and starts its asynchronous work, if any).
    virtual void build(Element& element, Ref ref) const = 0;

  private:
    std::string name_;
    Lifetime lifetime_;
};

struct CellId {
    const DefinitionBase* definition = nullptr;
    ArgKey arg;
    bool operator==(const CellId& o) const { return definition == o.definition && arg == o.arg; }
};

struct CellIdHash {
    size_t operator()(const CellId& id) const {
        return std::hash<const void*>{}(id.definition) ^ (id.arg.hash * 1099511628211u);
    }
};

struct Dependent {
    std::weak_ptr<Element> element;
    // For a select: tells whether the selected part changed; none means any change counts.
    std::function<bool()> changed;
};

struct Listener {
    int id;
    std::shared_ptr<std::function<void()>> notify;
};

struct Element : std::enable_shared_from_this<Element> {
    Scope* scope = nullptr;
    CellId id;
    const DefinitionBase* definition = nullptr;  // the override, when there is one
    std::any value;
    bool hasValue = false;
    bool building = false;
    std::any previousData;  // asynchronous cells: the last data, kept across reloads
    std::shared_ptr<void> controller;
    unsigned generation = 0;
    std::vector<std::shared_ptr<Element>> dependencies;
    std::vector<Dependent> dependents;
    std::vector<Listener> listeners;
    std::vector<std::function<void()>> disposers;
};

}  // namespace detail

// Something that can be watched: a cell, or one member of a family. V is what watchers see.
template <class V>
class Source {
  public:
    virtual ~Source() = default;
    virtual detail::CellId cellId() const = 0;
};

// A replacement of a cell's (or a whole family's) compute function for one scope.
struct Override {
    const detail::DefinitionBase* original;
    std::shared_ptr<detail::DefinitionBase> replacement;
};

// Ends a subscription when it goes out of scope.
class Subscription {
  public:
    Subscription() = default;
    Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            cancel_ = std::exchange(o.cancel_, nullptr);
        }
        return *this;
    }
    ~Subscription() { reset(); }
    void reset() {
        if (auto c = std::exchange(cancel_, nullptr)) {
            c();
        }
    }

  private:
    std::function<void()> cancel_;
};

// The handle a compute function (or a controller) gets. It stays valid after the cell's value is
// gone; watching through a stale handle only reads.
class Ref {
  public:
    Ref(Scope* scope, std::weak_ptr<detail::Element> element, unsigned generation)
        : scope_(scope), element_(std::move(element)), generation_(generation) {}

    template <class V>
    V watch(const Source<V>& source);
    template <class V>
    V read(const Source<V>& source);
    template <class V, class F>
    auto select(const Source<V>& source, F selector)
        -> std::decay_t<decltype(selector(std::declval<const V&>()))>;
    template <class V>
    void listen(const Source<V>& source, std::function<void(const V&)> callback);
    template <class V>
    void invalidate(const Source<V>& source);
    void invalidate(const detail::DefinitionBase& familyOrCell);
    void invalidateSelf();
    void onDispose(std::function<void()> callback);
    // True while this handle belongs to the cell's current value.
    bool mounted() const;

    Scope& scope() const { return *scope_; }

  private:
    std::shared_ptr<detail::Element> current() const;

    Scope* scope_;
    std::weak_ptr<detail::Element> element_;
    unsigned generation_;
};

// Owns every cell value. One root scope lives for the whole run; tests make their own.
class Scope {
  public:
    explicit Scope(std::vector<Override> overrides = {});
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    template <class V>
    V read(const Source<V>& source) {
        return std::any_cast<V>(ensure(source.cellId())->value);
    }
    // Calls back after every change of the value (and once at once when asked); keeps the cell
    // alive.
    template <class V>
    Subscription listen(const Source<V>& source, std::function<void(const V&)> callback,
                        bool fireImmediately = false);
    template <class V>
    void invalidate(const Source<V>& source) {
        invalidateId(source.cellId());
    }
    // Invalidates a cell, or every member of a family.
    void invalidate(const detail::DefinitionBase& definition);

    // Whether a value is held for this cell now (for tests and diagnostics).
    bool isAlive(const detail::CellId& id) const { return elements_.count(id) != 0; }

    // Internal, used by Ref and the cell kinds.
    std::shared_ptr<detail::Element> ensure(const detail::CellId& id);
    void invalidateId(const detail::CellId& id);
    void changed(detail::Element& element);
    void addDependency(detail::Element& dependent, detail::Element& dependency,
                       std::function<bool()> changed);
    int addListener(detail::Element& element, std::function<void()> notify);
    void removeListener(const detail::CellId& id, int listenerId);

  private:
    void build(const std::shared_ptr<detail::Element>& element);
    void discard(detail::Element& element);
    void clearDependencies(detail::Element& element);
    void scheduleDisposeCheck(const std::shared_ptr<detail::Element>& element);
    static bool watched(const detail::Element& element);

    std::unordered_map<detail::CellId, std::shared_ptr<detail::Element>, detail::CellIdHash>
        elements_;
    std::unordered_map<const detail::DefinitionBase*, std::shared_ptr<detail::DefinitionBase>>
        overrides_;
    QObject context_;  // lets deferred work stop when the scope goes
    int nextListenerId_ = 1;
    bool destroying_ = false;
};

// ---- Cell kinds --------------------------------------------------------------------------------

// A plain cell: a value computed from other cells.
template <class T>
class Cell final : public detail::DefinitionBase, public Source<T> {
  public:
    using Compute = std::function<T(Ref&)>;
    Cell(std::string name, Compute compute, Lifetime lifetime = Lifetime::keepAlive)
        : DefinitionBase(std::move(name), lifetime), compute_(std::move(compute)) {}

    detail::CellId cellId() const override { return {this, {}}; }
    void build(detail::Element& element, Ref ref) const override { element.value = compute_(ref); }
    Override overrideWith(Compute compute) const {
        return {this, std::make_shared<Cell<T>>(name(), std::move(compute), lifetime())};
    }
    Override overrideWithValue(T value) const {
        return overrideWith([value](Ref&) { return value; });
    }

  private:
    Compute compute_;
};

namespace detail {

template <class T>
QCoro::Task<void> runAsync(Scope* scope, std::weak_ptr<Element> weak, unsigned generation,
                           QCoro::Task<T> work) {
    AsyncValue<T> result;
    try {
        T value = co_await std::move(work);
        result = AsyncValue<T>::data(std::move(value));
    } catch (...) {
        result = AsyncValue<T>::failure(std::current_exception());
    }
    auto element = weak.lock();
    if (!element || element->generation != generation) {
        co_return;  // invalidated or dropped while loading: this answer is stale
    }
    if (result.hasValue()) {
        element->previousData = *result.value();
    } else if (element->previousData.has_value()) {
        result = AsyncValue<T>::failure(result.error(), std::any_cast<T>(element->previousData));
    }
    element->value = std::move(result);
    scope->changed(*element);
}

template <class T>
void startAsync(Element& element, Ref ref, QCoro::Task<T> work) {
    std::optional<T> previous;
    if (element.previousData.has_value()) {
        previous = std::any_cast<T>(element.previousData);
    }
    element.value = AsyncValue<T>::loading(std::move(previous));
    runAsync<T>(element.scope, element.weak_from_this(), element.generation, std::move(work));
    (void)ref;
}

}  // namespace detail

// An asynchronous cell: loading, failed or data; a reload keeps the previous data visible.
template <class T>
class AsyncCell final : public detail::DefinitionBase, public Source<AsyncValue<T>> {
  public:
    using Compute = std::function<QCoro::Task<T>(Ref)>;
    AsyncCell(std::string name, Compute compute, Lifetime lifetime = Lifetime::autoDispose)
        : DefinitionBase(std::move(name), lifetime), compute_(std::move(compute)) {}

    detail::CellId cellId() const override { return {this, {}}; }
    void build(detail::Element& element, Ref ref) const override {
        detail::startAsync<T>(element, ref, compute_(ref));
    }
    Override overrideWith(Compute compute) const {
        return {this, std::make_shared<AsyncCell<T>>(name(), std::move(compute), lifetime())};
    }

  private:
    Compute compute_;
};

// The object behind a controller cell. Its state is the cell's value; setState notifies watchers.
template <class S>
class Controller {
  public:
    using State = S;
    virtual ~Controller() = default;
    const S& state() const { return state_; }

  protected:
    explicit Controller(Ref ref, S initial = {})
        : ref_(std::move(ref)), state_(std::move(initial)) {}
    void setState(S state) {
        state_ = std::move(state);
        if (notify_) {
            notify_();
        }
    }
    Ref& ref() { return ref_; }

  private:
    template <class N>
    friend class ControllerCell;
    Ref ref_;
    S state_;
    std::function<void()> notify_;
};

// A controller cell: watchers see the state; callers reach the controller with controllerOf.
template <class N>
class ControllerCell final : public detail::DefinitionBase, public Source<typename N::State> {
  public:
    using Create = std::function<std::shared_ptr<N>(Ref)>;
    ControllerCell(std::string name, Create create, Lifetime lifetime = Lifetime::keepAlive)
        : DefinitionBase(std::move(name), lifetime), create_(std::move(create)) {}

    detail::CellId cellId() const override { return {this, {}}; }
    void build(detail::Element& element, Ref ref) const override {
        std::shared_ptr<N> controller = create_(ref);
        Scope* scope = element.scope;
        std::weak_ptr<detail::Element> weak = element.weak_from_this();
        const unsigned generation = element.generation;
        N* raw = controller.get();
        controller->notify_ = [scope, weak, generation, raw] {
            auto e = weak.lock();
            if (!e || e->generation != generation || !e->hasValue) {
                return;
            }
            e->value = raw->state();
            scope->changed(*e);
        };
        element.value = controller->state();
        element.controller = std::move(controller);
    }
    Override overrideWith(Create create) const {
        return {this, std::make_shared<ControllerCell<N>>(name(), std::move(create), lifetime())};
    }

  private:
    Create create_;
};

template <class N>
std::shared_ptr<N> controllerOf(Scope& scope, const ControllerCell<N>& cell) {
    return std::static_pointer_cast<N>(scope.ensure(cell.cellId())->controller);
}
template <class N>
std::shared_ptr<N> controllerOf(Ref& ref, const ControllerCell<N>& cell) {
    return controllerOf(ref.scope(), cell);
}

// One member of a family, for watching.
template <class V>
class FamilyMember final : public Source<V> {
  public:
    FamilyMember(const detail::DefinitionBase* family, detail::ArgKey arg)
        : family_(family), arg_(std::move(arg)) {}
    detail::CellId cellId() const override { return {family_, arg_}; }

  private:
    const detail::DefinitionBase* family_;
    detail::ArgKey arg_;
};

// A family of plain cells keyed by an argument: one value per key, computed on first use.
template <class T, class Arg>
class CellFamily final : public detail::DefinitionBase {
  public:
    using Compute = std::function<T(Ref&, const Arg&)>;
    CellFamily(std::string name, Compute compute, Lifetime lifetime = Lifetime::keepAlive)
        : DefinitionBase(std::move(name), lifetime), compute_(std::move(compute)) {}

    FamilyMember<T> operator()(Arg arg) const {
        return FamilyMember<T>(this, detail::ArgKey::of<Arg>(std::move(arg)));
    }
    void build(detail::Element& element, Ref ref) const override {
        element.value = compute_(ref, std::any_cast<const Arg&>(element.id.arg.value));
    }
    Override overrideWith(Compute compute) const {
        return {this, std::make_shared<CellFamily<T, Arg>>(name(), std::move(compute), lifetime())};
    }

  private:
    Compute compute_;
};

// A family of asynchronous cells keyed by an argument.
template <class T, class Arg>
class AsyncFamily final : public detail::DefinitionBase {
  public:
    using Compute = std::function<QCoro::Task<T>(Ref, Arg)>;
    AsyncFamily(std::string name, Compute compute, Lifetime lifetime = Lifetime::autoDispose)
        : DefinitionBase(std::move(name), lifetime), compute_(std::move(compute)) {}

    FamilyMember<AsyncValue<T>> operator()(Arg arg) const {
        return FamilyMember<AsyncValue<T>>(this, detail::ArgKey::of<Arg>(std::move(arg)));
    }
    void build(detail::Element& element, Ref ref) const override {
        detail::startAsync<T>(element, ref,
                              compute_(ref, std::any_cast<const Arg&>(element.id.arg.value)));
    }
    Override overrideWith(Compute compute) const {
        return {this,
                std::make_shared<AsyncFamily<T, Arg>>(name(), std::move(compute), lifetime())};
    }

  private:
    Compute compute_;
};

// ---- Template members ---------------------------------------------------------------------------

template <class V>
V Ref::watch(const Source<V>& source) {
    auto target = scope_->ensure(source.cellId());
    if (auto self = current()) {
        scope_->addDependency(*self, *target, nullptr);
    }
    return std::any_cast<V>(target->value);
}

template <class V>
V Ref::read(const Source<V>& source) {
    return scope_->read(source);
}

template <class V, class F>
auto Ref::select(const Source<V>& source, F selector)
    -> std::decay_t<decltype(selector(std::declval<const V&>()))> {
    using R = std::decay_t<decltype(selector(std::declval<const V&>()))>;
    auto target = scope_->ensure(source.cellId());
    auto last = std::make_shared<R>(selector(std::any_cast<const V&>(target->value)));
    if (auto self = current()) {
        Scope* scope = scope_;
        detail::CellId id = source.cellId();
        scope_->addDependency(*self, *target, [scope, id, last, selector]() {
            auto fresh = scope->ensure(id);
            R now = selector(std::any_cast<const V&>(fresh->value));
            if (now == *last) {
                return false;
            }
            *last = std::move(now);
            return true;
        });
    }
    return *last;
}

template <class V>
void Ref::listen(const Source<V>& source, std::function<void(const V&)> callback) {
    auto self = current();
    if (!self) {
        return;
    }
    auto sub = std::make_shared<Subscription>(scope_->listen(source, std::move(callback)));
    self->disposers.push_back([sub] { sub->reset(); });
}

template <class V>
void Ref::invalidate(const Source<V>& source) {
    scope_->invalidateId(source.cellId());
}

template <class V>
Subscription Scope::listen(const Source<V>& source, std::function<void(const V&)> callback,
                           bool fireImmediately) {
    const detail::CellId id = source.cellId();
    auto element = ensure(id);
    auto alive = std::make_shared<bool>(true);
    const int listenerId = addListener(*element, [this, id, callback, alive] {
        if (*alive) {
            callback(std::any_cast<const V&>(ensure(id)->value));
        }
    });
    if (fireImmediately) {
        callback(std::any_cast<const V&>(element->value));
    }
    QPointer<QObject> guard(&context_);
    return Subscription([this, guard, id, listenerId, alive] {
        *alive = false;
        if (guard) {
            removeListener(id, listenerId);
        }
    });
}

}  // namespace zuvo::cells
