# Every page of the engine's documentation, for tests that read them all.
# Test files load it with:
#   eval(File.read(File.join(File.dirname(__FILE__), "..", "support", "docs_pages.rb")))
module DocsPages
  # [name, text] of every entry in the registry, in the registry's order,
  # and the texts that carry documentation without being entries.
  def self.texts
    DocsOrganizer.sort_docs_classes!
    out = []
    $docs_classes.each do |klass|
      DocsOrganizer.find_methods_with_docs(klass).each { |m| out << ["#{klass.name}.#{m}", klass.send(m)] }
    end
    out << ["Kernel.docs_export_docs!", Kernel.docs_export_docs!]
    out << ["TARVIK::ReadMe.animate_a_sprite", TARVIK::ReadMe.animate_a_sprite]
    out << ["TARVIK::ReadMe.scale_sprites", TARVIK::ReadMe.scale_sprites]
    out
  end

  # The engine's own XML and JSON readers behind a runtime fixture's fake
  # facade, files read from the fake's game folder.
  def self.real_parsers(rt)
    real = FFI::Misc.new
    files = rt.ffi_file
    rt.ffi_misc.define_singleton_method(:parse_xml) { |text, strip| real.parse_xml(text, strip) }
    rt.ffi_misc.define_singleton_method(:parse_xml_file) do |path, strip|
      files.read(path) && real.parse_xml(files.read(path), strip)
    end
    rt.ffi_misc.define_singleton_method(:parse_json_file) do |path|
      files.read(path) && real.parse_json(files.read(path))
    end
    rt
  end

  # The Ruby blocks of a text, without the two spaces of indentation.
  def self.ruby_examples(text)
    examples = []
    current = nil
    text.split("\n").each do |line|
      if line.start_with?("#+begin_src ruby")
        current = []
      elsif line.start_with?("#+end_src")
        examples << current.join("\n") + "\n" if current
        current = nil
      elsif current
        current << (line.start_with?("  ") ? line[2..-1] : line)
      end
    end
    examples
  end
end
