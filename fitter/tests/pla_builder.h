// PLA texts for the fitter's tests: header lines, then outputs given as
// sums of products over named inputs ("a /b" is a AND NOT b, "" the
// constant 1 of an empty product).
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

class PlaBuilder {
public:
    explicit PlaBuilder(const std::string& device) : head_("#$ DEVICE " + device + "\n") {}

    PlaBuilder& Line(const std::string& line) {
        head_ += line + "\n";
        return *this;
    }
    // An output column ("y", "q.d", "y.oe") and its product terms.
    PlaBuilder& Out(const std::string& column, const std::vector<std::string>& terms) {
        outputs_.push_back({column, terms});
        for (const std::string& t : terms)
            for (const std::string& literal : Literals(t)) Input(literal[0] == '/' ? literal.substr(1) : literal);
        return *this;
    }

    // The .phase text: '0' for an output whose terms give its complement.
    PlaBuilder& Phase(const std::string& phase) {
        phase_ = phase;
        return *this;
    }

    std::string Text() const {
        // One row per distinct product, with a 1 for every output using it.
        std::vector<std::string> rows;
        std::map<std::string, std::string> bits;
        for (size_t o = 0; o < outputs_.size(); ++o)
            for (const std::string& t : outputs_[o].second) {
                std::string cube(inputs_.size(), '-');
                for (const std::string& literal : Literals(t)) {
                    bool inverted = literal[0] == '/';
                    cube[Index(inverted ? literal.substr(1) : literal)] = inverted ? '0' : '1';
                }
                if (!bits.count(cube)) {
                    rows.push_back(cube);
                    bits[cube] = std::string(outputs_.size(), '0');
                }
                bits[cube][o] = '1';
            }
        std::ostringstream out;
        out << head_ << ".i " << inputs_.size() << "\n.o " << outputs_.size() << "\n.ilb";
        for (const std::string& i : inputs_) out << " " << i;
        out << "\n.ob";
        for (const auto& o : outputs_) out << " " << o.first;
        if (!phase_.empty()) out << "\n.phase " << phase_;
        out << "\n.p " << rows.size() << "\n";
        for (const std::string& r : rows) out << r << " " << bits.at(r) << "\n";
        out << ".e\n";
        return out.str();
    }

private:
    static std::vector<std::string> Literals(const std::string& term) {
        std::vector<std::string> out;
        std::istringstream words(term);
        for (std::string w; words >> w;) out.push_back(w);
        return out;
    }
    void Input(const std::string& name) {
        for (const std::string& i : inputs_)
            if (i == name) return;
        inputs_.push_back(name);
    }
    size_t Index(const std::string& name) const {
        for (size_t k = 0; k < inputs_.size(); ++k)
            if (inputs_[k] == name) return k;
        return 0;
    }

    std::string head_;
    std::string phase_;
    std::vector<std::string> inputs_;
    std::vector<std::pair<std::string, std::vector<std::string>>> outputs_;
};
