// An environment of NAME=value strings for the terminal quirk table
// (term/quirks.h), as a test makes it up.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "term/quirks.h"

class Env {
public:
    Env(std::initializer_list<std::string> vars = {}) : vars_(vars) {}
    Env(const Env& other) : vars_(other.vars_) {}
    Env& operator=(const Env& other) {
        vars_ = other.vars_;
        return *this;
    }
    void add(std::string var) { vars_.push_back(std::move(var)); }
    // Good until the Env changes or goes.
    operator Environment() const {
        pointers_.clear();
        for (const std::string& v : vars_) pointers_.push_back(v.c_str());
        pointers_.push_back(nullptr);
        return pointers_.data();
    }
    std::string describe() const {
        std::string out;
        for (const std::string& v : vars_) out += (out.empty() ? "" : " ") + v;
        return out;
    }

private:
    std::vector<std::string> vars_;
    mutable std::vector<const char*> pointers_;
};
