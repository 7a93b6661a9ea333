#pragma once

// The library and type names our object streams are written under (settings, kept in one place).

#include <string>

namespace strilka {

// The names that object streams carry for the program's own classes and for the picture type. They are
// settings so that files made elsewhere can be matched; readers accept any library name.
struct StreamNames {
  std::string library = "Strilka, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
  std::string pictureType = "Strilka.Engine.Picture";
  std::string pictureModule = "Strilka.Engine, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
  // The runtime's holder of a type reference and its members.
  std::string typeHolderClass = "System.UnitySerializationHolder";
  std::string typeHolderName = "Data";
  std::string typeHolderKind = "UnityType";
  std::string typeHolderModule = "AssemblyName";
};

const StreamNames& GetStreamNames();
void SetStreamNames(StreamNames names);

}  // namespace strilka
