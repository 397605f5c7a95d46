// qvpgen: turns the text source of a command list (tools/command_lists/*.txt)
// into the command definition file the program reads, through the program's
// own writer (app/command_files.h), in the newest format.
//
//   qvpgen <source.txt> <file.qvp>
//
// Source lines (';' starts a comment, blank lines are skipped):
//   menu "Caption"                  a submenu header; its items follow until "end"
//   end
//   -                               a separator
//   <command> [key=N] [param=N] ["caption"] [arg="text"] [default]
// key= and param= both set the item's integer parameter (in a keys list, the
// key code). An item without a caption shows its command's caption.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_files.h"

namespace {

struct Failure {
  std::string message;
};

// The words of a line: quoted texts kept whole (without their quotes, marked by
// a leading '"'), a comment cut off.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    const size_t quote = line.find('"', i);
    const size_t blank = line.find_first_of(" \t\r;", i);
    if (quote != std::string::npos && (blank == std::string::npos || quote < blank)) {
      const size_t close = line.find('"', quote + 1);
      if (close == std::string::npos) throw Failure{"a quoted text is not closed"};
      words.push_back(line.substr(i, quote - i) + line.substr(quote, close - quote));  // prefix + '"' + text
      i = close + 1;
    } else {
      words.push_back(line.substr(i, blank == std::string::npos ? std::string::npos : blank - i));
      i = blank == std::string::npos ? line.size() : blank;
    }
  }
  return words;
}

int Number(const std::string& word) {
  size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != word.size()) throw Failure{"'" + word + "' is not a number"};
  return v;
}

void Item(const std::vector<std::string>& words, TVectorComandas& list) {
  TComanda* c = list.Anyade_Comando(Number(words[0]), false, nullptr);
  for (size_t k = 1; k < words.size(); ++k) {
    const std::string& w = words[k];
    if (w.rfind("key=", 0) == 0) c->parametro = Number(w.substr(4));
    else if (w.rfind("param=", 0) == 0) c->parametro = Number(w.substr(6));
    else if (w.rfind("arg=\"", 0) == 0) c->texto_parametro = w.substr(5).c_str();
    else if (w[0] == '"') c->texto = w.substr(1).c_str();
    else if (w == "default") c->seleccionado = true;
    else throw Failure{"unknown word '" + w + "'"};
  }
}

void Parse(std::istream& in, TVectorComandas& top) {
  std::vector<TVectorComandas*> open{&top};
  std::string line;
  int number = 0;
  try {
    while (std::getline(in, line)) {
      ++number;
      const std::vector<std::string> words = Words(line);
      if (words.empty()) continue;
      if (words[0] == "menu") {
        if (words.size() != 2 || words[1][0] != '"') throw Failure{"menu takes one quoted caption"};
        auto* sub = new TVectorComandas();
        open.back()->Anyade_Submenu(words[1].substr(1).c_str(), sub);
        open.push_back(sub);
      } else if (words[0] == "end") {
        if (open.size() == 1) throw Failure{"'end' without a menu"};
        open.pop_back();
      } else if (words[0] == "-") {
        open.back()->Anyade_Comando(TComanda::kSeparador, false, nullptr);
      } else {
        Item(words, *open.back());
      }
    }
    if (open.size() != 1) throw Failure{"a menu is not closed with 'end'"};
  } catch (Failure& f) {
    f.message = "line " + std::to_string(number) + ": " + f.message;
    throw;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qvpgen <source.txt> <file.qvp>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  TVectorComandas list;
  try {
    Parse(in, list);
  } catch (const Failure& f) {
    std::cerr << argv[1] << ": " << f.message << "\n";
    return 1;
  }
  list.version_programa = ProgramVersion();
  DString error;
  if (!Guarda_Comandas(list, argv[2], kCommandFileFormat, error)) {
    std::cerr << argv[2] << ": " << error.Text() << "\n";
    return 1;
  }
  return 0;
}
