#include <exception>
#include <iostream>
#include <new>

#include "cli/cli.h"
#include "platform/exception.h"

namespace animgraph::cli {

void PrintError(const std::string& fileName, const std::string& message) {
  std::cerr << "animgraph: " << fileName << ": " << message << '\n';
}

std::string CurrentExceptionMessage() {
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace animgraph::cli
