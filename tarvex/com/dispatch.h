// Late binding of ITarvex: the interface's names and slots in one table, from which
// GetIDsOfNames and Invoke serve clients that call by name (scripting hosts) without a type
// library. A member's DISPID is its slot less 6 (1 for OpenMDF4 in slot 7); a parameter's
// DISPID is its position. Names compare without regard to case, as OLE Automation's do.
#pragma once

#include <vector>

#include "com/itarvex.h"

namespace tarvex::com {

struct DispatchCall;

struct DispatchMember {
  const char16_t* name;
  uint32_t slot;
  DISPID id;
  bool property;  // a property get: its last parameter is the return value
  std::vector<const char16_t*> parameters;
  HRESULT (*invoke)(ITarvex& object, const DispatchCall& call);
};

// The members in slot order, 7 to 43.
const std::vector<DispatchMember>& DispatchTable();

// The member's DISPID, then its parameters' DISPIDs. An unknown name gets DISPID_UNKNOWN and
// the result DISP_E_UNKNOWNNAME; the other names are still looked up.
HRESULT DispatchIdsOfNames(char16_t** names, uint32_t count, DISPID* ids);

// Calls the member: arguments are converted to the parameters' types (numbers between the
// integer and floating types, references followed), out parameters passed by reference
// (to their own type or to a VARIANT) are written only on S_OK, and a property's value goes
// to `result`. Failures: DISP_E_MEMBERNOTFOUND (unknown DISPID, or a method called as a
// property or the other way round, or a property put), DISP_E_BADPARAMCOUNT,
// DISP_E_PARAMNOTFOUND and DISP_E_TYPEMISMATCH (with the index into rgvarg in
// `argument_error`), or the member's own result.
HRESULT DispatchInvoke(ITarvex& object, DISPID id, uint16_t flags, const DISPPARAMS* parameters, VARIANT* result,
                       uint32_t* argument_error);

}  // namespace tarvex::com
