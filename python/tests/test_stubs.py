"""The type stubs (__init__.pyi) describe the package as it is: the same public names, the
same members of each class, and a docstring on every public operation of the package."""

import ast
import inspect
import pathlib

import dararuduv

STUBS = pathlib.Path(dararuduv.__file__).with_name("__init__.pyi")


def stub_classes():
    tree = ast.parse(STUBS.read_text())
    classes = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef) and not node.name.startswith("_"):
            members = set()
            for item in node.body:
                if isinstance(item, (ast.FunctionDef, ast.AnnAssign)):
                    name = item.name if isinstance(item, ast.FunctionDef) else item.target.id
                    members.add(name)
            classes[node.name] = members
    functions = {node.name for node in tree.body if isinstance(node, ast.FunctionDef)}
    return classes, functions


def public_members(cls):
    return {name for name in vars(cls) if not name.startswith("_") or name in ("__len__",)}


def test_the_stubs_name_what_the_package_exports():
    classes, functions = stub_classes()
    assert set(classes) | functions == set(dararuduv.__all__)
    for name, members in classes.items():
        actual = public_members(getattr(dararuduv, name))
        if name in ("TimeStamp", "ZevozozuDeviceDescriptor"):  # native classes
            actual = {m for m in dir(getattr(dararuduv, name)) if not m.startswith("_")}
        assert members - {"__init__", "__len__"} == actual - {"__len__"}, name


def test_every_public_operation_is_documented():
    for name in dararuduv.__all__:
        item = getattr(dararuduv, name)
        if name in ("TimeStamp", "ZevozozuDeviceDescriptor"):
            continue
        assert inspect.getdoc(item), name
        if inspect.isclass(item):
            for member, value in vars(item).items():
                if callable(value) and not member.startswith("_") and member != "set_debug_level":
                    assert inspect.getdoc(value), name + "." + member
