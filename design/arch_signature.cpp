/*
 * Reduces an instance to a flat list of 32-bit integers that can be stored and compared. The
 * generics come first, in component order, followed by three integers per dimension for each port
 * whose array type has own_length set. Equality goes by position alone, so the order in which the
 * constructor appends values is part of the result: changing it would make stored signatures
 * disagree with newly built ones.
 */
#include "design/arch_signature.h"

#include <cstring>
#include <vector>

#include "design/array_types.h"
#include "design/assoc_list.h"
#include "design/composite_variables.h"
#include "design/expr_node.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/port_map.h"
#include "design/variable_symbol.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/store_memory.h"

Metaclass Arch_signature::class_record;

namespace {

// A count of zero or less gives null, so an empty signature holds no block. Otherwise the copy is
// store memory, which the destructor gives back with Store_free.
int32_t* Copy_values(int count, const int32_t* values) {
    if (count <= 0) return nullptr;
    int32_t* copy = static_cast<int32_t*>(Store_malloc(sizeof(int32_t) * static_cast<size_t>(count)));
    std::memcpy(copy, values, sizeof(int32_t) * static_cast<size_t>(count));
    return copy;
}

// An array object whose type carries its own used length.
Array_variable* Own_length_array(Variable_symbol* v) {
    Array_variable* a = Cast_to<Array_variable>(v);
    Array_type* t = a ? a->array_type() : nullptr;
    return t && t->own_length ? a : nullptr;
}

// The static value of a generic's actual as its formal's type counts it.
int32_t Generic_value(Variable_symbol* formal, Expr_node* actual) {
    int value = 0;
    if (!formal || !actual || !formal->type) return Arch_signature::No_value;
    // An actual without an integer value is still accepted for an enumeration formal, because
    // static_value below also receives the evaluated expression.
    if (!actual->int_value(&value) && !Cast_to<Enumeration_type>(formal->type)) return Arch_signature::No_value;
    // Evaluation works on a clone, so the instance keeps its actual as written. If evaluate
    // returns another node, the clone is released at once, and the result after its value is read.
    Expr_node* copy = actual->clone();
    Expr_node* evaluated = copy->evaluate(nullptr, 0);
    if (evaluated != copy) copy->release();
    int ok = formal->type->static_value(evaluated, value, 0);
    Release_node(evaluated);
    return ok ? value : Arch_signature::No_value;
}

}  // namespace

Arch_signature::Arch_signature(int n, const int32_t* v) : count(n > 0 ? n : 0), values(Copy_values(n, v)) {}

Arch_signature::Arch_signature(Port_map* instance) {
    std::vector<int32_t> found;
    Port_syms* component = Cast_to<Port_syms>(instance ? instance->component : nullptr);
    if (component) {
        Field_list* generics = component->generic_list();
        for (int i = 0; generics && i < generics->member_count(); ++i) {
            Variable_symbol* formal;
            Expr_node* actual;
            instance->get_generic_assoc(i, &formal, &actual);
            // A missing actual still takes a slot, so the generics after it keep their positions.
            found.push_back(formal && actual ? Generic_value(formal, actual) : No_value);
        }
        if (component->port_list_with_own_length()) {
            for (int i = 0; i < instance->port_count(); ++i) {
                Variable_symbol* formal;
                Expr_node* actual;
                instance->get_port_assoc(i, &formal, &actual);
                if (!formal || !Own_length_array(formal)) continue;
                // The bounds come from the connected object, not from the formal: an actual
                // ranging 0 to 7 appends 0, 7, 1. A port without such an object appends 0, 0, 0
                // per dimension, which keeps the layout fixed.
                Array_variable* object = Cast_to<Array_variable>(actual ? actual->named_variable() : nullptr);
                for (int d = 1; d <= formal->index_count(); ++d) {
                    int left = 0, right = 0;
                    if (object) object->range(left, right, d);
                    found.push_back(object ? left : 0);
                    found.push_back(object ? right : 0);
                    found.push_back(object ? (right < left ? -1 : 1) : 0);
                }
            }
        }
    }
    count = static_cast<int32_t>(found.size());
    values = Copy_values(count, found.data());
}

Arch_signature::~Arch_signature() { Store_free(values); }

void Arch_signature::write_poly(Poly_write* w) const {
    w->write_long(count);
    w->write_longs(values, count);
}

void Arch_signature::read_poly(Poly_read* r) {
    r->read_long(count);
    // The count sizes the read below, so a negative one is refused first.
    if (count < 0) Refuse_design_file();
    Store_free(values);
    r->read_longs(values, count);
}

void Arch_signature::write_ptr(Poly_write* w, const Arch_signature* signature) { Write_object_pointer(w, signature); }
void Arch_signature::read_ptr(Poly_read* r, Arch_signature*& signature) { Read_object_pointer(r, signature); }

int Arch_signature::equals(const Arch_signature* other) const {
    if (!other || other->count != count) return 0;
    // Two unknown values need not be the same, so 8, -1 against 8, -1 gives 0. Two empty
    // signatures are equal.
    for (int i = 0; i < count; ++i)
        if (values[i] == No_value || other->values[i] == No_value || values[i] != other->values[i]) return 0;
    return 1;
}
