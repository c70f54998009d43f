// Runs a read-back script under the system python without a shell: the file to read goes
// to the script as an argument, never through a command line that could reinterpret it.
#pragma once

#include <string>
#include <vector>

#include "support/program_run.h"

namespace varnodek::testing {

using ScriptOutput = ProgramOutput;

inline ScriptOutput runPythonScript(const std::string& python, const std::string& script,
                                    const std::vector<std::string>& args) {
  std::vector<std::string> words = {script};
  words.insert(words.end(), args.begin(), args.end());
  return runProgram(python, words);
}

}  // namespace varnodek::testing
