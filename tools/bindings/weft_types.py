"""How each definition type maps onto the wire and onto C++: layout, slot types, data views and
program types."""

from weft_parser import SCALARS, DefinitionError


def camel(name):
    return "".join(part[:1].upper() + part[1:] for part in name.split("_"))


def qualified(kind, suffix=""):
    return f"::{kind.module.namespace}::{kind.name}{suffix}"


def data_type(kind):
    return f"::{kind.module.namespace}::internal::{kind.name}_Data"


HANDLE_SLOTS = {
    "pending_remote": ("weft::internal::Interface_Data", 8),
    "pending_receiver": ("weft::internal::Handle_Data", 4),
    "pending_associated_remote": ("weft::internal::AssociatedInterface_Data", 8),
    "pending_associated_receiver": ("weft::internal::AssociatedEndpointHandle_Data", 4),
    "handle": ("weft::internal::Handle_Data", 4),
    "pipe": ("weft::internal::Handle_Data", 4),
}

HANDLE_TYPES = {
    "pending_remote": "weft::PendingRemote<{}>",
    "pending_receiver": "weft::PendingReceiver<{}>",
    "pending_associated_remote": "weft::PendingAssociatedRemote<{}>",
    "pending_associated_receiver": "weft::PendingAssociatedReceiver<{}>",
    "handle": "weft::PlatformHandle",
    "pipe": "weft::ScopedMessagePipeHandle",
}


def handle_kind(type_):
    """The weft::internal::HandleKind of a plain handle slot (platform handles, pipes and pending
    receivers), or None for the slots that always carry pipes."""
    if type_.handle_kind == "handle":
        return "weft::internal::HandleKind::kPlatformHandle"
    if HANDLE_SLOTS[type_.handle_kind][0] == "weft::internal::Handle_Data":
        return "weft::internal::HandleKind::kMessagePipe"
    return None


def size_align(type_, module):
    """Wire size and alignment of a struct field of this type."""
    if type_.kind == "scalar":
        return SCALARS[type_.name][1:]
    if type_.kind == "enum":
        return 4, 4
    if type_.kind in ("struct", "array", "map", "string"):
        return 8, 8
    if type_.kind == "union":
        return 16, 8
    if type_.kind == "handle":
        size = HANDLE_SLOTS[type_.handle_kind][1]
        if size == 8:
            return 8, module.options["interface_info_alignment"]
        return 4, 4
    raise DefinitionError(f"no layout for {type_.kind}")


def layout(fields, module):
    """Places fields by the packing rule: declaration order, each at the lowest free offset after
    the 8-byte header that suits its alignment; bools share bytes. Returns the struct size."""
    used = [True] * 8
    bool_byte = None
    bool_bits = 0

    def occupy(offset, size):
        while len(used) < offset + size:
            used.append(False)
        for i in range(offset, offset + size):
            used[i] = True

    def free_at(offset, size):
        return all(i >= len(used) or not used[i] for i in range(offset, offset + size))

    for field in fields:
        if field.type.kind == "bool":
            if bool_byte is not None and bool_bits < 8:
                field.offset, field.bit = bool_byte, bool_bits
                bool_bits += 1
                continue
            offset = 8
            while not free_at(offset, 1):
                offset += 1
            occupy(offset, 1)
            field.offset, field.bit = offset, 0
            bool_byte, bool_bits = offset, 1
            continue
        size, align = size_align(field.type, module)
        offset = 8
        while not free_at(offset, size):
            offset += align
        occupy(offset, size)
        field.offset = offset
    end = len(used)
    return (end + 7) // 8 * 8


def slot_type(type_, in_union=False):
    """The C++ type of a field, array element or union payload of this type."""
    if type_.kind == "scalar":
        return SCALARS[type_.name][0]
    if type_.kind == "bool":
        return "uint8_t"
    if type_.kind == "enum":
        return "int32_t"
    if type_.kind == "struct":
        return f"weft::internal::Pointer<{data_type(type_.ref)}>"
    if type_.kind == "union":
        if in_union:
            raise DefinitionError(f"union {type_.ref.name} inside a union is not supported")
        return data_type(type_.ref)
    if type_.kind == "array":
        return f"weft::internal::Pointer<weft::internal::Array_Data<{slot_type(type_.element)}>>"
    if type_.kind == "map":
        return (f"weft::internal::Pointer<weft::internal::Map_Data<{slot_type(type_.key)}, "
                f"{slot_type(type_.value)}>>")
    if type_.kind == "string":
        return "weft::internal::Pointer<weft::internal::String_Data>"
    if type_.kind == "handle":
        return HANDLE_SLOTS[type_.handle_kind][0]
    raise DefinitionError(f"no slot for {type_.kind}")


def data_view(type_):
    """The data view type that names this wire shape for the serialization framework."""
    if type_.kind == "scalar":
        return SCALARS[type_.name][0]
    if type_.kind == "enum":
        return qualified(type_.ref)
    if type_.kind in ("struct", "union"):
        return qualified(type_.ref, "DataView")
    if type_.kind == "array":
        return f"weft::ArrayDataView<{data_view(type_.element)}>"
    if type_.kind == "map":
        return f"weft::MapDataView<{data_view(type_.key)}, {data_view(type_.value)}>"
    if type_.kind == "string":
        return "weft::StringDataView"
    if type_.kind == "handle":
        return handle_type(type_)
    raise DefinitionError(f"no data view for {type_.kind}")


def handle_type(type_):
    pattern = HANDLE_TYPES[type_.handle_kind]
    return pattern.format(qualified(type_.ref)) if type_.ref else pattern


def program_type(type_, module):
    """The C++ type that interfaces and plain structs use for this type."""
    if type_.kind == "handle":
        return handle_type(type_)
    if type_.kind == "scalar":
        base = SCALARS[type_.name][0]
    elif type_.kind == "bool":
        base = "bool"
    elif type_.kind in ("enum", "struct", "union"):
        mapped = module.typemap_of(type_.ref)
        base = mapped[0] if mapped else qualified(type_.ref)
    elif type_.kind == "array":
        base = f"std::vector<{program_type(type_.element, module)}>"
    elif type_.kind == "map":
        base = f"std::map<{program_type(type_.key, module)}, {program_type(type_.value, module)}>"
    elif type_.kind == "string":
        base = "std::string"
    else:
        raise DefinitionError(f"no program type for {type_.kind}")
    return f"std::optional<{base}>" if type_.nullable else base


def has_handles(type_, seen=None):
    """Whether values of this type own handles (and so cannot be copied or compared)."""
    seen = set() if seen is None else seen
    if type_.kind == "handle":
        return True
    if type_.kind == "array":
        return has_handles(type_.element, seen)
    if type_.kind == "map":
        return has_handles(type_.value, seen)
    if type_.kind in ("struct", "union"):
        if id(type_.ref) in seen:
            return False
        seen.add(id(type_.ref))
        return any(has_handles(f.type, seen) for f in type_.ref.fields)
    return False
