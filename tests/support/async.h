#pragma once

#include <qcoro/qcorotask.h>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <optional>
#include <stdexcept>

namespace zuvo::test {

namespace detail {
template <class T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error,
                        bool* done, QEventLoop* loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            result->emplace(co_await std::move(task));
        }
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
}  // namespace detail

// Runs a task to its end on a nested event loop and returns its value or rethrows its failure.
// Gives up after a generous limit so that a hang fails the test instead of blocking the run.
template <class T>
T run(QCoro::Task<T> task, int limitMs = 60000) {
    using Slot = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Slot> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    if constexpr (std::is_void_v<T>) {
        auto wrap = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        };
        detail::drive<bool>(wrap(std::move(task)), &result, &error, &done, &loop);
    } else {
        detail::drive<T>(std::move(task), &result, &error, &done, &loop);
    }
    if (!done) {
        QTimer::singleShot(limitMs, &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 0 && !done) {
            throw std::runtime_error("task did not finish in time");
        }
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

// Lets queued events run (deferred disposal, late answers) for a short while.
void processEvents(int ms = 0);

}  // namespace zuvo::test
