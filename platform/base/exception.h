/*
 * Defines the family of exceptions, each holding a message that what() and Message() hand back. A
 * macro stamps out the classes, which differ only in name and base, so a handler chooses by type:
 * EStreamError also catches the open, create, read and write errors.
 */
#pragma once

#include <exception>
#include <string>

namespace animgraph {

// Base of every exception the library raises; carries its message.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  // The pointer stays good only while this exception object lives.
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const noexcept { return FMessage; }

 private:
  std::string FMessage;
};

// Base::Base inherits the message constructor; the closing semicolon comes from the place of use.
#define ANIMGRAPH_EXCEPTION(Name, Base)  \
  class Name : public Base {             \
   public:                               \
    using Base::Base;                    \
  }

ANIMGRAPH_EXCEPTION(EInvalidGraphic, Exception);
ANIMGRAPH_EXCEPTION(EInvalidGraphicOperation, Exception);
ANIMGRAPH_EXCEPTION(EConvertError, Exception);
ANIMGRAPH_EXCEPTION(EAbort, Exception);
ANIMGRAPH_EXCEPTION(EOutOfMemory, Exception);
ANIMGRAPH_EXCEPTION(EOutOfResources, Exception);
ANIMGRAPH_EXCEPTION(EStreamError, Exception);
ANIMGRAPH_EXCEPTION(EFOpenError, EStreamError);
ANIMGRAPH_EXCEPTION(EFCreateError, EStreamError);
ANIMGRAPH_EXCEPTION(EReadError, EStreamError);
ANIMGRAPH_EXCEPTION(EWriteError, EStreamError);

#undef ANIMGRAPH_EXCEPTION

// "Cannot assign a <source> to a <dest>".
[[noreturn]] void RaiseAssignError(const char* sourceClass, const char* destClass);

}  // namespace animgraph
