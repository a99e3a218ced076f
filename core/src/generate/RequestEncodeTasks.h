#pragma once

#include "moxx/EncodeTasks.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class GenerateContextImpl;

// The encoders' pieces of work on the threads of one request: on the look-ahead window's pumps
// while it runs (they take pieces before shapes), else on the lent executor's workers, else on
// the calling thread.
class RequestEncodeTasks final : public moxx::EncodeTasks {
public:
    explicit RequestEncodeTasks(GenerateContextImpl& context) : context(context) {}

    void run(std::size_t count, const std::function<void(std::size_t)>& piece) override;
    // Started on the look-ahead window's pumps only; elsewhere the caller runs the pieces.
    bool start(std::size_t count, const std::function<void(std::size_t)>& piece) override;
    void finishStarted() override;
    bool runsOnWorkers() const override;
    // On the look-ahead window's pumps while it runs.
    bool releasesLater() const override;
    void releaseLater(std::shared_ptr<void> held) override;

private:
    bool executorHasWorkers() const;

    GenerateContextImpl& context;
    // The started run's pieces as the pumps take them, and their failures.
    std::vector<std::exception_ptr> startedFailures;
    std::function<void(std::size_t)> startedPiece;
    bool started = false;
};
