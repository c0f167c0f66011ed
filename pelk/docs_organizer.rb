# The order of the documentation: which documented class lists first and
# which of a class's entries. Keys not in the lists sort after the named
# ones; every sort is stable, so equal keys keep the order they had.
module DocsOrganizer
  UNKNOWN_KEY = 50000
  CLASS_ENTRY_KEY = -51000
  RESERVED_METHODS = [:docs_export_docs!, :docs_all, :docs_method_sort_order, :docs_classes, :docs_search]
  UNSORTED_WARNING = "* WARNING: %s is not included in DocsOrganizer::class_sort_order. Please place this\n" \
                     "module in its correct topological order.\n"
  ALL_SORTED = "* INFO: Success. All documented classes have a sort order associated with them.\n"

  def self.class_sort_order
    [TARVIK::ReadMe, TARVIK::Runtime, Array, TARVIK::Args, TARVIK::Outputs, TARVIK::Mouse, TARVIK::OpenEntity,
     Numeric, Kernel]
  end

  def self.reserved_methods
    RESERVED_METHODS
  end

  def self.class_key(klass)
    class_sort_order.index(klass) || UNKNOWN_KEY
  end

  # mruby's sort is not stable: the position breaks ties.
  def self.stable_sort(items)
    pairs = []
    items.each_with_index { |item, index| pairs << [item, index] }
    pairs.sort do |l, r|
      order = yield(l[0], r[0])
      order == 0 ? l[1] <=> r[1] : order
    end.map { |pair| pair[0] }
  end

  def self.sort_docs_classes!
    $docs_classes ||= []
    sorted = stable_sort($docs_classes) { |l, r| class_key(l) <=> class_key(r) }
    $docs_classes.replace(sorted)
  end

  def self.check_class_sort_order
    unsorted = ($docs_classes || []).reject { |klass| class_sort_order.include?(klass) }
    if unsorted.empty?
      puts ALL_SORTED
    else
      unsorted.each { |klass| puts format(UNSORTED_WARNING, klass.name) }
    end
    nil
  end

  def self.method_key(name, method_sort_order)
    return CLASS_ENTRY_KEY if name == :docs_class

    method_sort_order.index(name) || UNKNOWN_KEY
  end

  def self.sort_method_delegate(l, r, method_sort_order)
    method_key(l.to_sym, method_sort_order) <=> method_key(r.to_sym, method_sort_order)
  end

  def self.find_methods_with_docs(klass)
    names = klass.methods.map(&:to_sym).select { |m| m.to_s.start_with?("docs_") }.uniq - reserved_methods
    order = klass.docs_method_sort_order
    stable_sort(names) { |l, r| sort_method_delegate(l, r, order) }
  end
end
