/*
 * Caches cell values per CellId and tracks which cells and listeners depend on each. ensure
 * creates an Element on first use, taking an override definition if one is registered, and builds
 * it whenever it has no value. Invalidation discards the value and bumps the generation so that
 * older Refs go stale. It then spreads through changed to dependents and listeners. Elements with
 * the autoDispose lifetime that lose every dependent and listener are erased on a later turn of
 * the event loop.
 */
#include "cells/scope.h"

#include <QTimer>
#include <algorithm>

namespace zuvo::cells {

using detail::Element;

// Overrides are keyed by definition address; a later entry for the same definition replaces an
// earlier one.
Scope::Scope(std::vector<Override> overrides) {
    for (auto& o : overrides) {
        overrides_[o.original] = std::move(o.replacement);
    }
}

Scope::~Scope() {
    // Set first so that disposers run during teardown trigger neither change propagation nor
    // dispose checks.
    destroying_ = true;
    for (auto& [id, element] : elements_) {
        discard(*element);
    }
    elements_.clear();
}

std::shared_ptr<Element> Scope::ensure(const detail::CellId& id) {
    auto it = elements_.find(id);
    std::shared_ptr<Element> element;
    if (it == elements_.end()) {
        element = std::make_shared<Element>();
        element->scope = this;
        element->id = id;
        auto o = overrides_.find(id.definition);
        // The element keeps id.definition as its key but builds with the replacement.
        element->definition = o == overrides_.end() ? id.definition : o->second.get();
        elements_.emplace(id, element);
    } else {
        element = it->second;
    }
    // An invalidated element keeps its map entry and is rebuilt lazily here on the next read.
    if (!element->hasValue) {
        build(element);
    }
    return element;
}

void Scope::build(const std::shared_ptr<Element>& element) {
    // The building flag catches cycles: if A's build reads B and B's build reads A, the second
    // ensure of A throws.
    if (element->building) {
        throw std::logic_error("cell depends on itself: " + element->definition->name());
    }
    element->building = true;
    try {
        element->definition->build(*element, Ref(this, element, element->generation));
    } catch (...) {
        element->building = false;
        clearDependencies(*element);
        scheduleDisposeCheck(element);
        throw;
    }
    element->building = false;
    element->hasValue = true;
    scheduleDisposeCheck(element);
}

void Scope::discard(Element& element) {
    // Bumping the generation makes Refs handed to the old build report not mounted, so late work
    // from that build is ignored.
    ++element.generation;
    element.hasValue = false;
    // The list is moved out before the disposers run; a disposer that calls onDispose then sees a
    // stale Ref and runs at once instead of being stored.
    auto disposers = std::move(element.disposers);
    element.disposers.clear();
    for (auto& d : disposers) {
        d();
    }
    clearDependencies(element);
    element.value.reset();
    element.controller.reset();
}

void Scope::invalidateId(const detail::CellId& id) {
    auto it = elements_.find(id);
    if (it == elements_.end()) {
        return;
    }
    std::shared_ptr<Element> element = it->second;
    // Elements never built or still under construction are left alone.
    if (!element->hasValue || element->building) {
        return;
    }
    discard(*element);
    changed(*element);
}

void Scope::invalidate(const detail::DefinitionBase& definition) {
    std::vector<detail::CellId> ids;
    for (const auto& [id, element] : elements_) {
        if (id.definition == &definition) {
            ids.push_back(id);
        }
    }
    for (const auto& id : ids) {
        invalidateId(id);
    }
}

void Scope::changed(Element& element) {
    if (destroying_) {
        return;
    }
    std::shared_ptr<Element> keep = element.shared_from_this();
    // Copied because invalidating dependents or running listeners can change these lists.
    const auto dependents = element.dependents;
    for (const auto& d : dependents) {
        auto dependent = d.element.lock();
        if (!dependent || !dependent->hasValue) {
            continue;
        }
        // A dependency with a predicate invalidates its dependent only when the predicate returns
        // true; without one, it always invalidates.
        if (!d.changed || d.changed()) {
            invalidateId(dependent->id);
        }
    }
    const auto listeners = element.listeners;
    for (const auto& l : listeners) {
        (*l.notify)();
    }
}

void Scope::addDependency(Element& dependent, Element& dependency, std::function<bool()> changed) {
    if (&dependent == &dependency) {
        throw std::logic_error("cell watches itself: " + dependent.definition->name());
    }
    // Plain dependencies are recorded once per pair; ones with predicates are always appended.
    if (!changed) {
        for (const auto& d : dependency.dependents) {
            if (!d.changed && d.element.lock().get() == &dependent) {
                return;
            }
        }
    }
    dependency.dependents.push_back({dependent.weak_from_this(), std::move(changed)});
    dependent.dependencies.push_back(dependency.shared_from_this());
}

void Scope::clearDependencies(Element& element) {
    auto dependencies = std::move(element.dependencies);
    element.dependencies.clear();
    for (auto& dependency : dependencies) {
        auto& list = dependency->dependents;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&element](const detail::Dependent& d) {
                                      auto e = d.element.lock();
                                      // Also drops entries whose dependent has expired.
                                      return !e || e.get() == &element;
                                  }),
                   list.end());
        // The dependency may just have lost its last watcher.
        scheduleDisposeCheck(dependency);
    }
}

int Scope::addListener(Element& element, std::function<void()> notify) {
    const int id = nextListenerId_++;
    // The callable is held by shared_ptr so that the copy taken in changed keeps it alive even if
    // it is removed while notifying.
    element.listeners.push_back({id, std::make_shared<std::function<void()>>(std::move(notify))});
    return id;
}

void Scope::removeListener(const detail::CellId& id, int listenerId) {
    auto it = elements_.find(id);
    if (it == elements_.end()) {
        return;
    }
    auto& list = it->second->listeners;
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [listenerId](const detail::Listener& l) { return l.id == listenerId; }),
        list.end());
    scheduleDisposeCheck(it->second);
}

bool Scope::watched(const Element& element) {
    return !element.dependents.empty() || !element.listeners.empty();
}

// Unwatched screen cells go at the next turn of the event loop, so a screen that rebuilds (drops
// its subscription and takes a new one at once) keeps the value.
void Scope::scheduleDisposeCheck(const std::shared_ptr<Element>& element) {
    if (destroying_ || element->definition->lifetime() != Lifetime::autoDispose ||
        watched(*element)) {
        return;
    }
    std::weak_ptr<Element> weak = element;
    // Tied to context_, so the check does not run once the scope is gone.
    QTimer::singleShot(0, &context_, [this, weak] {
        auto e = weak.lock();
        if (!e || watched(*e)) {
            return;
        }
        auto it = elements_.find(e->id);
        // The id may have been recreated in the meantime with a new element, which must not be
        // erased.
        if (it != elements_.end() && it->second == e) {
            elements_.erase(it);
            discard(*e);
        }
    });
}

// ---- Ref ----------------------------------------------------------------------------------------

std::shared_ptr<Element> Ref::current() const {
    auto e = element_.lock();
    // A Ref is current only while its element exists and has not been discarded since the Ref was
    // made.
    if (!e || e->generation != generation_) {
        return nullptr;
    }
    return e;
}

bool Ref::mounted() const {
    return current() != nullptr;
}

void Ref::invalidate(const detail::DefinitionBase& familyOrCell) {
    scope_->invalidate(familyOrCell);
}

void Ref::invalidateSelf() {
    // Stale Refs do nothing, so an old build cannot invalidate its successor.
    if (auto e = current()) {
        scope_->invalidateId(e->id);
    }
}

void Ref::onDispose(std::function<void()> callback) {
    if (auto e = current()) {
        e->disposers.push_back(std::move(callback));
    } else {
        callback();  // the value this belongs to is already gone
    }
}

}  // namespace zuvo::cells
