#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

// A coroutine's wait for one emission of a signal, bounded by a time-out when one is given:
//
//     const auto answer = co_await SignalWait(hub, &Hub::answered, std::chrono::milliseconds(500));
//     if (!answer) ... // timed out, or the sender is gone
//
// It gives the first emission's arguments (none: an empty tuple, one: that value, several: a
// tuple), or nothing once the time-out has passed. QCoro's signal awaiter lives in a frame of its
// own and is reached by queued calls that hold its address: a second emission, or an emission
// racing the time-out, queued before the first resumed the coroutine, then ran on a freed awaiter.
// Here every queued call lands on a context object that the wait deletes with itself (Qt drops the
// calls still queued for it), and each finds the shared state, if still there, already settled.
// The wait sits in the awaiting frame, so a coroutine destroyed while it waits takes the wait and
// its context with it. The signal is heard from the moment the wait is made, so it can be made
// before the action that emits, then awaited as `co_await std::move(wait)` (g++ 12 copies an
// awaited lvalue, and a wait is not copied).
//
// When the sender is destroyed first the waiter is never resumed, not by an emission queued just
// before nor by the time-out, as with QCoro: the sender is most often the waiter's own object or a
// part of its owner, and code after the wait may take it for alive. Sender and waiter share one
// thread.
namespace signal_wait_detail {

// Qt's private-signal tag, the last argument of some Qt signals: only the tag itself names it
// (its injected class name), anything else cannot reach that private name.
template <class T, class = void>
inline constexpr bool isPrivateSignalTag = false;
template <class T>
inline constexpr bool isPrivateSignalTag<T, std::enable_if_t<std::is_class_v<class T::QPrivateSignal>>> = true;

template <class... A>
struct Pack { };

template <class Kept, class... Rest>
struct DropTag;
template <class... Kept>
struct DropTag<Pack<Kept...>> {
    using Type = Pack<Kept...>;
};
template <class... Kept, class Last>
struct DropTag<Pack<Kept...>, Last> {
    using Type = std::conditional_t<isPrivateSignalTag<Last>, Pack<Kept...>, Pack<Kept..., Last>>;
};
template <class... Kept, class Next, class After, class... Rest>
struct DropTag<Pack<Kept...>, Next, After, Rest...> {
    using Type = typename DropTag<Pack<Kept..., Next>, After, Rest...>::Type;
};

template <class P>
struct ValueOf;
template <class... A>
struct ValueOf<Pack<A...>> {
    using Type = std::tuple<A...>;
};
template <class A>
struct ValueOf<Pack<A>> {
    using Type = A;
};

template <class Signal>
struct SignalTraits;
template <class C, class R, class... A>
struct SignalTraits<R (C::*)(A...)> {
    using Class = C;
    using Args = typename DropTag<Pack<>, std::remove_cvref_t<A>...>::Type;
    using Value = typename ValueOf<Args>::Type;
};

} // namespace signal_wait_detail

template <class Sender, class Signal>
class SignalWait {
public:
    using Traits = signal_wait_detail::SignalTraits<Signal>;
    using Value = typename Traits::Value;
    using Result = std::optional<Value>;
    static_assert(std::is_base_of_v<typename Traits::Class, Sender>, "the signal is not the sender's");

    // A negative time-out waits for as long as the sender lives.
    SignalWait(Sender* sender, Signal signal, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
        : m_state(std::make_shared<State>()), m_context(new QObject)
    {
        if (!sender) {
            m_state->settled = true;
            return;
        }
        const std::weak_ptr<State> state = m_state;
        listen(sender, signal, state, typename Traits::Args{});
        QTimer* timer = nullptr;
        if (timeout.count() >= 0) {
            timer = new QTimer(m_context.get());
            timer->setTimerType(Qt::PreciseTimer);
            timer->setSingleShot(true);
            QObject::connect(
                timer, &QTimer::timeout, m_context.get(), [state] { settle(state, std::nullopt); },
                Qt::QueuedConnection);
            timer->start(timeout);
        }
        QObject::connect(
            sender, &QObject::destroyed, m_context.get(),
            [state, timer] {
                if (timer)
                    timer->stop();
                if (const std::shared_ptr<State> alive = state.lock())
                    alive->settled = true;
            },
            Qt::DirectConnection);
    }
    SignalWait(const SignalWait&) = delete;
    SignalWait& operator=(const SignalWait&) = delete;
    // g++ moves the awaited temporary into the frame; no call holds the wait's own address.
    SignalWait(SignalWait&&) noexcept = default;
    SignalWait& operator=(SignalWait&&) = delete;
    // Deleting the context cuts every connection and drops the calls already queued for it.
    ~SignalWait() = default;

    bool await_ready() const noexcept { return m_state->settled; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    Result await_resume() { return std::move(m_state->result); }

private:
    struct State {
        bool settled = false;
        Result result;
        std::coroutine_handle<> waiter;
    };

    template <class... A>
    void listen(Sender* sender, Signal signal, const std::weak_ptr<State>& state, signal_wait_detail::Pack<A...>)
    {
        QObject::connect(
            sender, signal, m_context.get(),
            [state](const A&... args) {
                if constexpr (sizeof...(A) == 1)
                    settle(state, Result(std::in_place, args...));
                else
                    settle(state, Result(std::in_place, std::tuple<A...>(args...)));
            },
            Qt::QueuedConnection);
    }

    // Only the first of the signal and the time-out counts; the rest find the wait settled, or
    // gone.
    static void settle(const std::weak_ptr<State>& weak, Result result)
    {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || state->settled)
            return;
        state->settled = true;
        state->result = std::move(result);
        if (const std::coroutine_handle<> waiter = std::exchange(state->waiter, {}))
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
    std::unique_ptr<QObject> m_context;
};

template <class Sender, class Signal>
SignalWait(Sender*, Signal) -> SignalWait<Sender, Signal>;
template <class Sender, class Signal>
SignalWait(Sender*, Signal, std::chrono::milliseconds) -> SignalWait<Sender, Signal>;
