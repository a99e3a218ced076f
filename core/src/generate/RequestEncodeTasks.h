#pragma once

#include "moxx/EncodeTasks.h"

class GenerateContextImpl;

// The encoders' pieces of work on the threads of one request: on the look-ahead window's pumps
// while it runs (they take pieces before shapes), else on the lent executor's workers, else on
// the calling thread.
class RequestEncodeTasks final : public moxx::EncodeTasks {
public:
    explicit RequestEncodeTasks(GenerateContextImpl& context) : context(context) {}

    void run(std::size_t count, const std::function<void(std::size_t)>& piece) override;

private:
    GenerateContextImpl& context;
};
