/*
 * Chooses between mask and source name for an output and words the note for the fallback.
 */
#include "OutputNaming.h"

namespace sonvia {

OutputName NameOutput(const NamingRules& rules, const std::string& folder,
                      const std::string& source, const TagRow& tags, const std::string& extension) {
  OutputName out;
  // Looks at the raw tags: an artist of "?" counts as present, though cleaning leaves nothing of
  // it.
  out.fellBack = rules.byMask && rules.warnIfLessInfo && (tags[0].empty() || tags[1].empty());
  const std::string name =
      rules.byMask && !out.fellBack ? ApplyNamingMask(rules.mask, tags) : BaseNameOf(source);
  out.path = OutputPathOf(folder, name, extension, source);
  return out;
}

std::string FewTagsNote(int number, const std::string& lineBreak) {
  return "Titel Nr " + std::to_string(number) + " hat anscheinend wenige oder keine Tag-Angabe." +
         lineBreak + "Die Datei wird nach der Quelldatei benannt...";
}

}  // namespace sonvia
