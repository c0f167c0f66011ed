module TARVIK
  # The documentation calls the README and ~Kernel.docs~ name, without a
  # receiver: at the console's prompt (TARVIK::ConsoleEvaluator) and at the
  # top level of a game file (an --eval file, say). Only those two get them:
  # the VM does not keep private methods private, and on Object every value
  # would answer them.
  module DocsCalls
    def export_docs!
      Kernel.export_docs!
    end

    def docs_search(words = nil, &block)
      Kernel.docs_search(words, &block)
    end
  end
end
