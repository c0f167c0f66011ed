module TARVIK
  module Primitive
    ADD_DWIM_TEXT = "* ERROR:\n" \
                    "Array#%ss\n" \
                    "Failed to convert %s to a primitive.\n" \
                    "\n" \
                    "A primitive must respond to :primitive_marker, and then subsequently\n" \
                    "respond to  ALL the methods required for that specific marker:\n" \
                    "\n" \
                    "%s\n" \
                    "\n" \
                    "%s\n"

    MARK_FAILED_TEXT = "Primitive conversion failed.\n"

    SYMBOL_MARKER_TEXT = "* ERROR:\n" \
                         "Cannot add %s to outputs.(primitives|debug|reserved).\n" \
                         "\n" \
                         "The symbol marker has been deprecated. You need to remove the symbol and instead do the " \
                         "following:\n" \
                         "\n"

    AUTO_GUESS_TEXT = "* ERROR:\n" \
                      "Cannot add %s to outputs.(primitives|debug|reserved).\n" \
                      "\n" \
                      "Auto-guessing the primitive has been deprecated. You need to mark %s explicitly as a " \
                      "primitive. To do so, do one of the following:\n" \
                      "\n"

    # Places a source search in the console prompt, so the developer finds
    # every line that needs the same change. Each pair is [pattern, hint].
    def self.prefill_grep_source(*pairs)
      command = "$tarvik.grep_source " + pairs.map { |pair| pair.inspect }.join(", ")
      command = command.gsub("\n", " ")
      command = command.gsub("  ", " ") while command.include?("  ")
      $tarvik.console.set_command(command) if $tarvik && $tarvik.console
      command
    end

    # In every Array. The first attribute a plain Array is asked for decides
    # its kind: the Array is marked (the kind's module mixed into its
    # singleton class) and asked again, now answered by that module.
    module ConversionCapabilities
      LAZY_METHODS = {
        mark_as_point!: [:x, :x=, :y, :y=, :z, :z=, :left, :bottom, :angle_given_point, :angle_to, :angle_from],
        mark_as_rect!: [:w, :w=, :width, :h, :h=, :height, :right, :top, :rect, :inside_rect?, :intersect_rect?,
                        :scale_rect, :scale_rect_extended, :center_inside_rect, :anchor_rect, :shift_rect,
                        :rect_shift, :rect_shift_right, :rect_shift_left, :rect_shift_up, :rect_shift_down,
                        :w_half, :width_half, :h_half, :height_half],
        mark_as_line!: [:x1, :x1=, :y1, :y1=, :x2, :y2],
        mark_as_triangle!: [:x3, :x3=, :y3, :y3=, :source_x2, :source_x2=, :source_y2, :source_y2=,
                            :source_x3, :source_x3=, :source_y3, :source_y3=],
        mark_as_label!: [:text, :text=],
        mark_as_sprite!: [:path, :path=, :angle, :angle=, :angle_x, :angle_x=, :angle_y, :angle_y=]
      }

      # A frozen Array cannot be marked; these let the VM's FrozenError through.
      WITHOUT_FROZEN_HELP = [:z, :z=, :angle_x, :angle_x=, :angle_y, :angle_y=]

      AMBIGUOUS_METHODS = [:a, :a=, :to_hash, :associate]

      LAZY_METHODS.each do |mark_method, names|
        names.each do |name|
          frozen_help = !WITHOUT_FROZEN_HELP.include?(name)
          define_method(name) do |*args, &block|
            __primitive_mark__(mark_method, name, frozen_help)
            __primitive_resend__(name, args, block)
          end
        end
      end

      AMBIGUOUS_METHODS.each do |name|
        define_method(name) { |*args| raise TARVIK::Primitive.ambiguous_text(self, name) }
      end

      def __primitive_mark__(mark_method, name, frozen_help)
        send(mark_method)
      rescue FrozenError => e
        raise e unless frozen_help

        raise FrozenError, TARVIK::Primitive.frozen_text(self, name, mark_method)
      end

      # Once marked, the kind's module answers. When no module does (a
      # geometry helper that is not loaded), asking again would come back
      # here for ever: say the method is missing instead.
      def __primitive_resend__(name, args, block)
        if method(name).owner == ConversionCapabilities
          raise NoMethodError.new("undefined method '#{name}' for #{self}", name)
        end

        send(name, *args, &block)
      end

      # -- Marking -----------------------------------------------------

      def mark_as_primitive!(mod)
        extend(mod) unless is_a?(mod)
        self
      end

      # Nested Arrays flatten first: [[0, 0], [10, 10]] is the rect [0, 0, 10, 10].
      def mark_as_common!
        return self if is_a?(Common)

        flatten!
        extend(Common)
        self
      end

      def mark_as_point!
        mark_as_common!
        mark_as_primitive!(Point)
      end

      def mark_as_rect!
        mark_as_common!
        mark_as_point!
        mark_as_primitive!(Rect)
      end

      def mark_as_solid!
        mark_as_common!
        mark_as_primitive!(Solid)
        mark_as_primitive!(Color)
        mark_as_rect!
      end

      def mark_as_border!
        mark_as_common!
        mark_as_primitive!(Border)
        mark_as_primitive!(Color)
        mark_as_rect!
      end

      def mark_as_line!
        mark_as_common!
        mark_as_point!
        mark_as_primitive!(Line)
        mark_as_primitive!(Color)
      end

      def mark_as_label!
        mark_as_common!
        mark_as_primitive!(Label)
        mark_as_point!
      end

      def mark_as_sprite!
        mark_as_common!
        mark_as_primitive!(Sprite)
        mark_as_rect!
      end

      def mark_as_triangle!
        mark_as_common!
        mark_as_primitive!(Triangle)
      end

      # -- Explicit kinds ----------------------------------------------

      def point
        mark_as_point!
      end

      def solid
        mark_as_solid!
      end

      def sprite
        mark_as_sprite!
      end

      def label
        mark_as_label!
      end

      def line
        mark_as_line!
      end

      def border
        mark_as_border!
      end

      # -- Lists of primitives -------------------------------------------

      def sprites
        __outputs_convert__(:mark_as_sprite!, :sprite)
      end

      def solids
        __outputs_convert__(:mark_as_solid!, :solid)
      end

      def labels
        __outputs_convert__(:mark_as_label!, :label)
      end

      def borders
        __outputs_convert__(:mark_as_border!, :border)
      end

      def lines
        __outputs_convert__(:mark_as_line!, :line)
      end

      def __outputs_convert__(mark_method, primitive_name)
        copy = dup
        clear
        outputs_add_dwim(copy, mark_method, primitive_name)
      end

      # Adds what a game meant to this Array: one primitive, a list of
      # them, or lists nested to any depth, marking plain Arrays as they go.
      def outputs_add_dwim(collection, mark_method, primitive_name)
        __outputs_add_dwim__(collection, mark_method, primitive_name)
        self
      rescue Exception => e
        raise e.class, format(ADD_DWIM_TEXT, primitive_name, TARVIK::Primitive.class_information(collection),
                              TARVIK::Help.primitive_contract(primitive_name), e.message)
      end

      def __outputs_add_dwim__(collection, mark_method, primitive_name)
        collection = outputs_resolve_collection(collection)
        return if collection.nil?

        if outputs_resolved?(collection) || !collection.is_a?(Enumerable)
          push(collection)
        elsif collection.all? { |element| element.primitive_marker }
          collection.each { |element| outputs_mark!(element, mark_method, primitive_name) }
          concat(collection.to_a)
        elsif collection.any? { |element| element.is_a?(ValueType) } || __colour_second__?(collection)
          outputs_mark!(collection, mark_method, primitive_name)
          push(collection)
        else
          collection.each { |element| __outputs_add_dwim__(element, mark_method, primitive_name) }
        end
      end

      def outputs_mark!(o, mark_method, primitive_name)
        return nil if outputs_resolved?(o)

        o.send(mark_method)
        raise MARK_FAILED_TEXT if o.primitive_marker != primitive_name

        o
      end

      def outputs_resolved?(o)
        TARVIK::Primitive.resolved?(o)
      end

      # nil for nothing to add, else the collection as it will be added.
      def outputs_resolve_collection(target)
        return nil if target.nil? || target.is_a?(ValueType)
        return (target.empty? ? nil : target) if target.is_a?(Array)
        return target if target.is_a?(Hash) || target.is_a?(Struct)

        if target.is_a?(Enumerable)
          list = target.to_a
          return list.empty? ? nil : list
        end
        target
      end

      # [x, y, [r, g, b]]: a colour as the second element.
      def __colour_second__?(collection)
        second = collection.to_a[1]
        second.is_a?(Array) && second.length == 3 && second.all? { |value| value.is_a?(Numeric) }
      end

      # The mark method of the mixed layers: an Array there must say what it is.
      def mark_assert!
        marker = primitive_marker
        return self if !marker.nil? && marker != :pending

        if first.is_a?(Symbol)
          TARVIK::Primitive.prefill_grep_source(
            [":solid", "remove the symbol and call the .solid method on the array."],
            [":sprite", "remove the symbol and call the .sprite method on the array."],
            [":label", "remove the symbol and call the .label method on the array."],
            [":line", "remove the symbol and call the .line method on the array."],
            [":border", "remove the symbol and call the .border method on the array."]
          )
          rest = self[1..-1]
          raise format(SYMBOL_MARKER_TEXT, self) +
                [:solid, :label, :sprite, :line, :border].map { |kind| "#{rest}.#{kind}\n" }.join + "\n"
        end

        TARVIK::Primitive.prefill_grep_source([".primitives", "you may need to call one of the methods above on this line."])
        raise format(AUTO_GUESS_TEXT, self, self) +
              [:solid, :label, :sprite, :line, :border].map { |kind| "self.#{kind}\n" }.join + "\n"
      end
    end
  end
end

class Array
  include TARVIK::Primitive::ConversionCapabilities
end
