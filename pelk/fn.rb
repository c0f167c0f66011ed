module TARVIK
  # Functions games reach as `args.fn` (and the engine as `$fn`): numeric
  # folds that tolerate nil and refuse NaN and Infinity, comparison chains,
  # logic and Array helpers, string substitution and the pretty formatter
  # behind Object#pretty_format. No state.
  #
  # The folds share their rules: nil and false are skipped, an Array argument
  # means "start again with everything flattened", and a NaN or infinite
  # number makes the answer nil.
  module Fn
    NOT_RECOGNIZED = "%s not recognized."

    # What a container met again inside itself is written as: walking into
    # it would never end.
    CYCLE_HASH_TEXT = "{...}"
    CYCLE_ARRAY_TEXT = "[...]"

    # ---- Numeric folds -----------------------------------------------

    def self.add(*nums)
      result = 0
      nums.each do |n|
        next unless n
        return add(*nums.flatten) if n.is_a?(Array)
        return nil if n.infinite? || n.nan?

        result += n
      end
      result
    end

    def self.sub(*nums)
      result = nil
      count = 0
      nums.each do |n|
        next unless n
        return sub(*nums.flatten) if n.is_a?(Array)
        return nil if n.infinite? || n.nan?

        result = count == 0 ? n : result - n
        count += 1
      end
      return nil if count == 0
      return result * -1 if count == 1

      result
    end

    def self.mul(*nums)
      result = nil
      count = 0
      nums.each do |n|
        next unless n
        return mul(*nums.flatten) if n.is_a?(Array)
        return nil if n.infinite? || n.nan?

        result = count == 0 ? n : result * n
        count += 1
      end
      return 1 if count == 0
      return 1 * result if count == 1

      result
    end

    # nil for a zero divisor; one argument gives its reciprocal.
    def self.div(*nums)
      result = nil
      count = 0
      nums.each do |n|
        next unless n
        return div(*nums.flatten) if n.is_a?(Array)
        return nil if n.infinite? || n.nan?

        if count == 0
          result = n
        else
          return nil if n == 0

          result /= n
        end
        count += 1
      end
      return 1 if count == 0
      if count == 1
        return nil if result == 0

        return 1 / result
      end
      result
    end

    # As div, with the quotient truncated toward zero.
    def self.idiv(*nums)
      result = nil
      count = 0
      nums.each do |n|
        next unless n
        return idiv(*nums.flatten) if n.is_a?(Array)
        return nil if n.infinite? || n.nan?

        if count == 0
          result = n
        else
          return nil if n == 0

          result = result.idiv(n)
        end
        count += 1
      end
      return 1 if count == 0
      if count == 1
        return nil if result == 0

        return 1.idiv(result)
      end
      result
    end

    # ---- Comparison chains: the last value when every value keeps the
    # ---- order with the one before it, else nil. lt(3, 2, 1) is 1.

    def self.lt(*nums)
      __compare__(nums, :lt) { |n, previous| n >= previous }
    end

    def self.lte(*nums)
      __compare__(nums, :lte) { |n, previous| n > previous }
    end

    def self.gt(*nums)
      __compare__(nums, :gt) { |n, previous| n <= previous }
    end

    def self.gte(*nums)
      __compare__(nums, :gte) { |n, previous| n < previous }
    end

    # The walk behind the four chains; breaks_order says when an element
    # ends the chain.
    def self.__compare__(nums, name, &breaks_order)
      previous = nil
      count = 0
      nums.each do |n|
        next unless n
        return send(name, *nums.flatten) if n.is_a?(Array)
        return nil if n.infinite? || n.nan?
        return nil if count > 0 && breaks_order.call(n, previous)

        previous = n
        count += 1
      end
      previous
    end

    # ---- Logic ----------------------------------------------------------

    def self.and(*vals)
      result = true
      vals.each do |v|
        return nil unless v

        result = v
      end
      result
    end

    def self.or(*vals)
      vals.each { |v| return v if v }
      nil
    end

    # Equal throughout; a nil or false value is skipped over rather than compared.
    def self.eq?(*vals)
      previous = nil
      vals.each do |v|
        return false if previous && previous != v

        previous = v
      end
      true
    end

    def self.eq_any?(o, *list)
      list.any? { |item| o == item }
    end

    # The operators call the named functions: Fn.+(1, 2) is Fn.add(1, 2).
    def self.+(*nums)
      add(*nums)
    end

    def self.-(*nums)
      sub(*nums)
    end

    def self.*(*nums)
      mul(*nums)
    end

    def self./(*nums)
      div(*nums)
    end

    def self.<(*nums)
      lt(*nums)
    end

    def self.<=(*nums)
      lte(*nums)
    end

    def self.>(*nums)
      gt(*nums)
    end

    def self.>=(*nums)
      gte(*nums)
    end

    def self.==(*vals)
      eq?(*vals)
    end

    # ---- Arrays -----------------------------------------------------------

    def self.acopy(array)
      [*array]
    end

    def self.aget(array, index)
      return nil if !array || !index

      array.at(index)
    end

    def self.alength(array)
      return nil unless array

      array.length
    end

    # The block may come as an argument or as a block.
    def self.amap(array, block = nil, &given)
      block ||= given
      return nil if !array || !block

      array.map(&block).to_a
    end

    def self.apply(array, block = nil, &given)
      block ||= given
      return nil if !array || !block

      block.call(*array)
    end

    def self.areduce(array, initial_value, block = nil, &given)
      block ||= given
      aggregate = initial_value
      array.each { |element| aggregate = block.call(element, aggregate) }
      aggregate
    end

    # Alternating keys and values: array_hash(:a, 1, :b, 2) is {a: 1, b: 2}.
    def self.array_hash(*array)
      Hash[*array]
    end

    # ---- Strings ----------------------------------------------------------

    # gsub(text, from, to, from, to, ...), the pairs applied in order; pairs
    # may also come as Arrays. A last unpaired value is ignored.
    def self.gsub(string, *from_to_pairs)
      slices = from_to_pairs.each_slice(2).to_a
      slices.each do |slice|
        return gsub(string, *from_to_pairs.flatten) if slice[0].is_a?(Array)
      end
      result = string
      slices.each do |slice|
        result = result.gsub(slice[0], slice[1]) if slice.length == 2
      end
      result
    end

    # ---- Pretty formatter -------------------------------------------------

    # Hashes and entities with nested keys lined up under the first key of
    # their Hash, Arrays one element per line.
    def self.pretty_format(o)
      text = if o.is_a?(Hash)
               pretty_format_hash(o, [])
             elsif o.is_a?(TARVIK::OpenEntity)
               pretty_format_hash(o.as_hash, [])
             elsif o.is_a?(Array)
               pretty_format_array(o, [])
             else
               "#{o}"
             end
      "\n" + text.strip
    end

    def self.pretty_print(o)
      puts pretty_format(o)
    end

    # One level of a Hash. The indentation stack's sum is the current
    # indentation; visiting holds the containers on the way down.
    def self.pretty_format_hash(o, indentation_stack, visiting = [])
      return CYCLE_HASH_TEXT if visiting.any? { |container| container.equal?(o) }

      visiting.push(o)
      indentation_stack.push(1)
      indentation = " " * add(*indentation_stack)
      text = "{"
      last = o.length - 1
      o.each_with_index do |(key, value), index|
        text += indentation if index > 0
        key_text = key.is_a?(Symbol) ? ":#{key}" : "#{key}"
        text += key_text + " "
        text += if value.is_a?(String)
                  "\"#{value}\""
                elsif value.is_a?(Symbol)
                  ":#{value}"
                elsif value.is_a?(Hash) || value.is_a?(Array)
                  indentation_stack.push(key_text.length + 1)
                  nested = if value.is_a?(Hash)
                             pretty_format_hash(value, indentation_stack, visiting)
                           else
                             pretty_format_array(value, indentation_stack, visiting)
                           end
                  indentation_stack.pop
                  nested
                else
                  "#{value}"
                end
        text += "\n" if index < last
      end
      indentation_stack.pop
      visiting.pop
      text + "}"
    end

    # One level of an Array: Hash elements are expanded, other elements
    # (nested Arrays too) written as their text.
    def self.pretty_format_array(o, indentation_stack, visiting = [])
      return CYCLE_ARRAY_TEXT if visiting.any? { |container| container.equal?(o) }

      visiting.push(o)
      indentation_stack.push(1)
      indentation = " " * add(*indentation_stack)
      text = "["
      last = o.length - 1
      o.each_with_index do |element, index|
        text += element.is_a?(Hash) ? pretty_format_hash(element, indentation_stack, visiting) : element.to_s
        text += "\n" + indentation if index < last
      end
      indentation_stack.pop
      visiting.pop
      text + "]"
    end

    def self.pretty_format_verbose(o)
      __org_s__(__object_to_org__(o))
    end

    def self.pretty_print_verbose(o)
      puts pretty_format_verbose(o)
      puts "#{o}"
      o
    end

    # The object as a tree of nodes (see __org_s__ for the outline).
    def self.__object_to_org__(o, opts = {})
      opts[:level] ||= 0
      opts[:path] ||= [:self]
      opts[:path_s] ||= "self"
      __org_node__(o, opts[:level], opts[:path], opts[:path_s], [])
    end

    def self.__org_node__(o, level, path, path_s, visiting)
      if o.is_a?(Hash) || o.is_a?(Array) || __entity__?(o)
        if visiting.any? { |container| container.equal?(o) }
          return { level: level, type: :string, contents: o.is_a?(Array) ? CYCLE_ARRAY_TEXT : CYCLE_HASH_TEXT }
        end

        visiting.push(o)
        node = __org_container__(o, level, path, path_s, visiting)
        visiting.pop
        node
      elsif o.class.name.to_s.include?("TARVIK::") && o.respond_to?(:serialize)
        __org_node__(o.serialize, level, path, path_s, visiting)
      else
        { level: level, type: :string, contents: o.to_s }
      end
    end

    def self.__entity__?(o)
      o.is_a?(TARVIK::OpenEntity) || o.is_a?(TARVIK::StrictEntity)
    end

    def self.__org_container__(o, level, path, path_s, visiting)
      children = []
      if o.is_a?(Array)
        o.each_with_index do |value, index|
          child_path = path + [index]
          child_path_s = "#{path_s}[#{index}]"
          children << { level: level + 1, path: child_path, path_s: child_path_s, type: :array_entry, index: index,
                        contents: __org_value__(value, level + 2, child_path, child_path_s, visiting) }
        end
        return { level: level, path: path, path_s: path_s, type: :array, length: o.length, contents: children }
      end

      entity = !o.is_a?(Hash)
      pairs = entity ? o.as_hash : o
      # A strict entity is its own as_hash; its properties come as a Hash from to_hash.
      pairs = o.to_hash unless pairs.is_a?(Hash)
      pairs.each do |key, value|
        child_path = path + [key]
        child_path_s = entity ? "#{path_s}.#{key}" : "#{path_s}[#{key.inspect}]"
        children << { level: level + 1, path: child_path, path_s: child_path_s, type: :kvp, key: key,
                      contents: __org_value__(value, level + 2, child_path, child_path_s, visiting) }
      end
      type = entity ? :entity : o.class.name.downcase.to_sym
      { level: level, path: path, path_s: path_s, type: type, length: pairs.length, contents: children }
    end

    # A child's value: its node, or for a leaf just the text.
    def self.__org_value__(value, level, path, path_s, visiting)
      node = __org_node__(value, level, path, path_s, visiting)
      node[:type] == :string ? node[:contents] : node
    end

    CONTAINER_TITLES = { array: "Array (", hash: "Hash (", entity: "Entity (" }.freeze

    # The tree as an org outline: one headline per node, its properties in a
    # drawer below it.
    def self.__org_s__(org, aggregate = nil)
      aggregate ||= ""
      level = org[:level]
      stars = "*" * (level + 1) + " "
      spaces = " " * (level + 2)
      case org[:type]
      when :kvp, :array_entry
        value = org[:contents]
        node_value = value.is_a?(Hash)
        aggregate << stars << (org[:type] == :kvp ? "#{org[:key]}" : "[#{org[:index]}]") << "\n"
        aggregate << spaces << ":PROPERTIES:\n"
        aggregate << spaces << ":path: #{org[:path_s]}\n"
        aggregate << spaces << ":key: #{org[:key]}\n" if org[:type] == :kvp
        aggregate << spaces << ":value: #{node_value ? value[:type] : value}\n"
        aggregate << spaces << ":END:\n"
        __org_s__(value, aggregate) if node_value
      when :string
        aggregate << stars << "#{org[:contents]}\n"
      when :array, :hash, :entity
        aggregate << stars << CONTAINER_TITLES[org[:type]] << "#{org[:path_s]})\n"
        aggregate << spaces << ":PROPERTIES:\n"
        aggregate << spaces << ":path: #{org[:path_s]}\n"
        aggregate << spaces << ":length: #{org[:length]}\n"
        aggregate << spaces << ":END:\n"
        org[:contents].each { |child| __org_s__(child, aggregate) }
      else
        raise format(NOT_RECOGNIZED, org)
      end
      aggregate
    end
  end
end
